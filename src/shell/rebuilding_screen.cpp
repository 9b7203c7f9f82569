#include "shell/rebuilding_screen.h"

#include "shell/app_services.h"
#include "ui/app_notifier.h"

#include <QTimer>
#include <QVBoxLayout>

namespace shell {

RebuildingScreen::RebuildingScreen(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (ui::AppNotifier* notifier = appNotifier()) {
    connect(notifier, &ui::AppNotifier::changed, this, &RebuildingScreen::scheduleRebuild);
  }
}

void RebuildingScreen::scheduleRebuild() {
  if (_pending) return;
  _pending = true;
  QTimer::singleShot(0, this, [this] {
    if (_pending) rebuildNow();
  });
}

void RebuildingScreen::rebuildNow() {
  _pending = false;
  // The keyboard focus stays on the control of the same name: a toggle of the
  // theme or the direction rebuilds the screen (or its drawer) it sits on.
  QPointer<QWidget> focused = window()->focusWidget();
  if (focused && !isAncestorOf(focused)) focused = nullptr;
  auto* next = new QWidget(this);
  next->setObjectName(QStringLiteral("screenContent"));
  build(next);
  if (_content) {
    delete layout()->replaceWidget(_content, next);  // the old item is ours
    _content->hide();
    _content->deleteLater();
  } else {
    layout()->addWidget(next);
  }
  _content = next;
  next->show();
  if (focused && !focused->objectName().isEmpty()) takeFocusFrom(focused);
}

void RebuildingScreen::takeFocusFrom(QWidget* old) {
  // The old control lives on until its deferred deletion: its namesake is
  // the one built just now.
  const QList<QWidget*> named = findChildren<QWidget*>(old->objectName());
  for (QWidget* widget : named) {
    if (widget != old && widget->isVisibleTo(this)) {
      widget->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

}  // namespace shell
