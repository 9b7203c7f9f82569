#include "shimmer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace ui {

Shimmer::Shimmer(QWidget* content, const QColor& baseColor, const QColor& highlightColor, QWidget* parent)
    : QWidget(parent), _base(baseColor), _highlight(highlightColor), _animation(new QVariantAnimation(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content) layout->addWidget(content);
  _animation->setStartValue(0.0);
  _animation->setEndValue(1.0);
  _animation->setDuration(kPeriodMs);
  _animation->setLoopCount(-1);
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _phase = value.toDouble();
    update();
  });
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QStringLiteral("Cargando"));
}

QLinearGradient Shimmer::gradient(double width, double phase, const QColor& base, const QColor& highlight) {
  const double w = std::max(1.0, width);
  const double start = (2.0 * phase - 1.0) * w;
  QLinearGradient g(QPointF(start, 0), QPointF(start + w, 0));
  g.setColorAt(0.0, base);
  g.setColorAt(0.35, base);
  g.setColorAt(0.5, highlight);
  g.setColorAt(0.65, base);
  g.setColorAt(1.0, base);
  g.setSpread(QGradient::PadSpread);
  return g;
}

QLinearGradient Shimmer::currentGradient() const { return gradient(width(), _phase, _base, _highlight); }

void Shimmer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_animation->state() != QAbstractAnimation::Running) _animation->start();
}

void Shimmer::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  _animation->stop();
}

SkeletonShape::SkeletonShape(int width, int height, QWidget* parent) : QWidget(parent), _kind(Kind::fill) {
  if (width > 0) setFixedWidth(width);
  if (height > 0) setFixedHeight(height);
}

SkeletonShape::SkeletonShape(QWidget* content, double radius, int padding, QWidget* parent)
    : QWidget(parent), _kind(Kind::outline), _radius(radius) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(padding + 1, padding + 1, padding + 1, padding + 1);
  layout->setSpacing(0);
  if (content) layout->addWidget(content);
}

void SkeletonShape::paintEvent(QPaintEvent*) {
  QWidget* w = parentWidget();
  Shimmer* shimmer = nullptr;
  for (; w && !shimmer; w = w->parentWidget()) shimmer = qobject_cast<Shimmer*>(w);
  QBrush brush(Qt::gray);
  if (shimmer) {
    QLinearGradient g = shimmer->currentGradient();
    const QPointF origin = mapTo(shimmer, QPoint(0, 0));
    g.setStart(g.start() - origin);
    g.setFinalStop(g.finalStop() - origin);
    brush = QBrush(g);
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (_kind == Kind::fill) {
    painter.fillRect(rect(), brush);
    return;
  }
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
  painter.setPen(QPen(brush, 1));
  painter.drawPath(path);
}

}  // namespace ui
