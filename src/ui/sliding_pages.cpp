#include "ui/sliding_pages.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <tuple>

namespace ui {

SlidingPages::SlidingPages(int durationMs, const QEasingCurve& curve, QWidget* parent)
    : QStackedWidget(parent), _durationMs(durationMs), _curve(curve), _slide(new QParallelAnimationGroup(this)) {
  connect(_slide, &QAbstractAnimation::finished, this, &SlidingPages::_finish);
}

QEasingCurve SlidingPages::ease() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
  return curve;
}

bool SlidingPages::isSliding() const { return _slide->state() == QAbstractAnimation::Running; }

void SlidingPages::slideTo(int index) {
  if (index < 0 || index >= count()) return;
  if (isSliding()) {
    _slide->stop();
    _finish();
  }
  const int from = currentIndex();
  QWidget* leaving = currentWidget();
  QWidget* coming = widget(index);
  if (index == from || !isVisible() || width() <= 0) {
    setCurrentIndex(index);
    emit arrived(index);
    return;
  }
  const int distance = index > from ? width() : -width();
  coming->setGeometry(contentsRect().translated(distance, 0));
  coming->show();
  coming->raise();
  _slide->clear();
  const QPoint origin = contentsRect().topLeft();
  for (auto [page, start, end] : {std::tuple{leaving, origin, origin - QPoint(distance, 0)},
                                  std::tuple{coming, origin + QPoint(distance, 0), origin}}) {
    auto* move = new QPropertyAnimation(page, "pos");
    move->setDuration(_durationMs);
    move->setEasingCurve(_curve);
    move->setStartValue(start);
    move->setEndValue(end);
    _slide->addAnimation(move);
  }
  _target = index;
  _slide->start();
}

void SlidingPages::_finish() {
  if (_target < 0) return;
  const int index = _target;
  _target = -1;
  for (int i = 0; i < count(); ++i) widget(i)->setGeometry(contentsRect());
  setCurrentIndex(index);
  emit arrived(index);
}

}  // namespace ui
