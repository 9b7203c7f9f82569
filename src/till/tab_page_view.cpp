/*
 * Lays pages out in a row and moves them by a single number, _position, counted in pages. Slides
 * and drags both change it through setPosition, which places the pages again and announces the
 * movement. An application-wide event filter turns left-button drags into positions and, on
 * release, hands over to animateTo to settle. _current switches as soon as a target is chosen,
 * while _position catches up.
 */
#include "till/tab_page_view.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace till {

namespace {

constexpr int kSlideMs = 250;

// Controls that drag sideways themselves (selecting text, moving a slider or
// a scroll bar) keep their drags.
bool dragsItself(QWidget* widget, const QWidget* view) {
  // The parents are checked as well, because the pressed widget can be an inner part, such as the
  // viewport of a QTextEdit.
  for (QWidget* w = widget; w && w != view; w = w->parentWidget()) {
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Mouse events go to the controls inside the pages, so the filter sits on the application, and
// eventFilter picks out those within this view.
TabPageView::TabPageView(QWidget* parent) : QWidget(parent) { qApp->installEventFilter(this); }

TabPageView::~TabPageView() { qApp->removeEventFilter(this); }

void TabPageView::addPage(QWidget* page) {
  page->setParent(this);
  _pages.push_back(page);
  layoutPages();
}

void TabPageView::animateTo(int index) {
  // With three pages, 7 becomes 2 and -1 becomes 0. With no pages the upper bound stays 0, since
  // std::clamp needs ordered bounds.
  index = std::clamp(index, 0, std::max(0, count() - 1));
  if (index != _current) {
    _current = index;
    emit currentChanged(index);
  }
  // A running slide has to end first, or two animations would both write the position. The new one
  // starts from wherever the old one stopped, so nothing jumps.
  stopAnimation();
  if (_position == index) return;
  if (!isVisible() || width() <= 0) {
    setPosition(index);
    return;
  }
  auto* slide = new QVariantAnimation(this);
  slide->setDuration(kSlideMs);
  slide->setEasingCurve(QEasingCurve::OutCubic);
  slide->setStartValue(_position);
  slide->setEndValue(static_cast<double>(index));
  connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setPosition(value.toDouble()); });
  _animation = slide;
  slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void TabPageView::stopAnimation() {
  if (_animation) _animation->stop();
}

void TabPageView::setPosition(double position) {
  if (position == _position) return;
  _position = position;
  layoutPages();
  emit positionChanged(position);
}

void TabPageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutPages();
}

void TabPageView::layoutPages() {
  const int w = width();
  const int h = height();
  for (int i = 0; i < count(); ++i) {
    // At width 800 and position 0.25, page 0 lies at -200, page 1 at 600 and page 2 at 1400, which
    // is hidden as it is 1.75 pages away.
    const int x = static_cast<int>(std::lround((i - _position) * w));
    QWidget* page = _pages[static_cast<size_t>(i)];
    page->setGeometry(x, 0, w, h);
    // Only the pages in view are shown (while moving, two of them).
    page->setVisible(std::abs(i - _position) < 1.0);
  }
}

bool TabPageView::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (_cancelling || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
                      type != QEvent::MouseButtonRelease)) {
    return QWidget::eventFilter(watched, event);
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || (widget != this && !isAncestorOf(widget))) return QWidget::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse->globalPosition().toPoint();

  if (type == QEvent::MouseButtonPress) {
    if (mouse->button() == Qt::LeftButton && !dragsItself(widget, this)) {
      _tracking = true;
      _dragging = false;
      // Global coordinates, because the pressed widget moves along with its page during the drag.
      _pressGlobal = global;
      _pressed = widget;
    }
    return QWidget::eventFilter(watched, event);
  }
  if (type == QEvent::MouseMove) {
    if (!_tracking || !(mouse->buttons() & Qt::LeftButton)) return QWidget::eventFilter(watched, event);
    const QPoint delta = global - _pressGlobal;
    // Moving 30 across and 20 down is not a drag, since 30 does not exceed twice 20; the control
    // keeps receiving the moves.
    if (!_dragging) {
      // A drag of the pages: mostly sideways and past the usual start distance.
      if (std::abs(delta.x()) <= QApplication::startDragDistance() || std::abs(delta.x()) <= 2 * std::abs(delta.y())) {
        return QWidget::eventFilter(watched, event);
      }
      _dragging = true;
      _dragStart = _position;
      stopAnimation();
      // The pressed control lets go without acting: released far outside itself.
      if (_pressed) {
        // The sent release passes through this same filter. Without the flag it would be taken for
        // the user's release and end the drag just begun.
        _cancelling = true;
        QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-100000, -100000), QPointF(-100000, -100000),
                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(_pressed, &cancel);
        _cancelling = false;
      }
    }
    // At width 800, a drag from page 1 by 200 to the left gives 1 + 200 / 800 = 1.25. The clamp
    // stops the row at its first and last page.
    if (width() > 0) setPosition(std::clamp(_dragStart - double(delta.x()) / width(), 0.0, double(count() - 1)));
    return true;
  }
  // Release.
  if (mouse->button() != Qt::LeftButton) return QWidget::eventFilter(watched, event);
  const bool dragged = _dragging;
  _tracking = false;
  _dragging = false;
  // A plain click goes on to its control. After a drag the release is swallowed, as the control
  // already got one.
  if (!dragged) return QWidget::eventFilter(watched, event);
  // Position 1.25 settles on page 1 and 1.5 on page 2.
  animateTo(static_cast<int>(std::lround(_position)));
  return true;
}

}  // namespace till
