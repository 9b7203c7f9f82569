/*
 * Shows a row of pages at a fractional position that drags and animations both change through
 * setPosition, which lays the pages out again and reports the move. Mouse events go to the child
 * under the pointer first, so an event filter on the whole application watches for presses inside
 * the pages. A release runs finishDrag, which picks a page and hands it to animateTo; when the
 * animation ends, the target becomes the current page and settled is emitted.
 */
#include "ui/swipe_pages.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Controls that drag sideways themselves: selecting text, moving a slider or a
// scroll bar.
bool dragsItself(QWidget* widget, const QWidget* pages) {
  // The press may land on an inner child, such as the viewport of a text edit, so the parents are
  // tried too, up to the pages themselves.
  for (QWidget* w = widget; w && w != pages; w = w->parentWidget()) {
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
      return true;
    }
  }
  return false;
}

}  // namespace

SwipePages::SwipePages(QWidget* parent) : QWidget(parent), _animation(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("swipePages"));
  _animation->setDuration(kSettleMs);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setPosition(value.toDouble()); });
  // Runs only when the animation reaches its end: stop() before that emits no finished signal, so
  // an interrupted move never settles.
  connect(_animation, &QVariantAnimation::finished, this, [this] {
    setPosition(_target);
    _current = _target;
    emit settled(_current);
  });
  qApp->installEventFilter(this);
}

SwipePages::~SwipePages() {
  if (qApp) qApp->removeEventFilter(this);
}

void SwipePages::addPage(QWidget* page) {
  page->setParent(this);
  _pages.push_back(page);
  layoutPages();
}

// An index out of range returns null and leaves the new page untouched. Otherwise the old page
// loses its parent, so the caller has to delete it.
QWidget* SwipePages::replacePage(int index, QWidget* page) {
  if (index < 0 || index >= count()) return nullptr;
  QWidget* old = _pages[index];
  page->setParent(this);
  _pages[index] = page;
  old->hide();
  old->setParent(nullptr);
  layoutPages();
  return old;
}

QWidget* SwipePages::page(int index) const { return index >= 0 && index < count() ? _pages[index] : nullptr; }

void SwipePages::animateTo(int index, bool animated) {
  if (_pages.empty()) return;
  index = std::clamp(index, 0, count() - 1);
  _animation->stop();
  setTarget(index);
  // A hidden widget jumps, as nobody would see the animation. An animated call that finds the
  // pages already at rest there emits no settled signal; a call with animated false emits it even
  // then.
  if (!animated || !isVisible() || _position == index) {
    setPosition(index);
    const bool moved = _current != index;
    _current = index;
    if (moved || !animated) emit settled(index);
    return;
  }
  _animation->setStartValue(_position);
  _animation->setEndValue(double(index));
  _animation->start();
}

void SwipePages::setTarget(int index) {
  if (index == _target) return;
  _target = index;
  emit currentChanged(index);
}

void SwipePages::setPosition(double position) {
  if (position == _position) return;
  _position = position;
  layoutPages();
  emit positionChanged(position);
}

void SwipePages::layoutPages() {
  const int w = width();
  const int h = height();
  for (int i = 0; i < count(); ++i) {
    // With a width of 400 and position 1.5, page 1 lies at -200 and page 2 at 200.
    const double offset = (i - _position) * w;
    // Pages out of view are hidden, so that they cost nothing to paint.
    const bool inView = std::abs(i - _position) < 1.0;
    _pages[i]->setGeometry(static_cast<int>(std::lround(offset)), 0, w, h);
    // At rest on page 1, pages 0 and 2 are exactly 1.0 away and so hidden.
    _pages[i]->setVisible(inView);
  }
}

void SwipePages::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutPages();
}

// Counts from the page of the press, so one drag moves by one page at most: from page 1, a release
// at 1.3 goes to 2 and one at 1.2 returns to 1.
void SwipePages::finishDrag() {
  const double moved = _position - _pressPosition;  // in pages; positive towards the next page
  const int from = static_cast<int>(std::lround(_pressPosition));
  int target = from;
  if (moved > 0.25) target = from + 1;
  if (moved < -0.25) target = from - 1;
  animateTo(std::clamp(target, 0, count() - 1));
}

bool SwipePages::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The release sent below passes through this filter as well; without the flag it would end the
  // drag that is just starting.
  if (_cancellingPress ||
      (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !widget->isWidgetType() || (widget != this && !isAncestorOf(widget)) || count() < 2) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse->globalPosition().toPoint();

  if (type == QEvent::MouseButtonPress) {
    if (mouse->button() != Qt::LeftButton || dragsItself(widget, this)) return false;
    _pressed = true;
    _dragging = false;
    _pressGlobal = global;
    // During an animation the drag counts from the page being approached, so that finishDrag
    // starts from a whole page.
    _pressPosition = _animation->state() == QAbstractAnimation::Running ? _target : _position;
    _pressTarget = widget;
    return false;
  }
  if (!_pressed) return false;

  if (type == QEvent::MouseMove) {
    if (!(mouse->buttons() & Qt::LeftButton)) return false;
    const QPoint delta = global - _pressGlobal;
    if (!_dragging) {
      const int threshold = 2 * QApplication::startDragDistance();
      // With a drag distance of 10, the pointer must go 20 pixels sideways, and further sideways
      // than up or down. Until then the moves still reach the widget.
      if (std::abs(delta.x()) < threshold || std::abs(delta.x()) <= std::abs(delta.y())) return false;
      _dragging = true;
      _animation->stop();
      // The pressed widget lets go outside itself: no click comes of the swipe.
      if (_pressTarget) {
        _cancellingPress = true;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-100000, -100000), QPointF(-100000, -100000),
                            Qt::LeftButton, Qt::NoButton, mouse->modifiers());
        QCoreApplication::sendEvent(_pressTarget, &release);
        _cancellingPress = false;
      }
    }
    const double w = std::max(1, width());
    // Dragging 100 pixels left from page 1 at a width of 400 gives 1.25. The first and last pages
    // stop the drag.
    setPosition(std::clamp(_pressPosition - delta.x() / w, 0.0, double(count() - 1)));
    return true;
  }

  // Release.
  _pressed = false;
  // Without a drag the release goes on to the widget, so plain clicks work.
  if (!_dragging) return false;
  _dragging = false;
  finishDrag();
  return true;
}

}  // namespace ui
