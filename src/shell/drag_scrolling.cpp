#include "shell/drag_scrolling.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScroller>

namespace shell {

DragScrolling::DragScrolling(QWidget* root, bool enabled) : QObject(root), _root(root), _enabled(enabled) {
  if (_enabled) qApp->installEventFilter(this);
}

DragScrolling::~DragScrolling() {
  if (_enabled) qApp->removeEventFilter(this);
}

bool DragScrolling::platformDefault() {
#ifdef Q_OS_WIN
  return true;
#else
  return false;
#endif
}

bool DragScrolling::eventFilter(QObject* watched, QEvent* event) {
  // On show, not on polish: a page is often polished before it is put below the root.
  if (event->type() == QEvent::Show && _root) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(watched);
        area && _root->isAncestorOf(area) && !QScroller::hasScroller(area->viewport())) {
      QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace shell
