/*
 * Resolves a box's optional settings against a theme into a plain decoration, then uses that for
 * layout, painting and clipping. The layout margins and fixed size are set once in the
 * constructor, while paintEvent resolves again and so picks up new theme colours. decorationPath
 * supplies the outline for the fill, full border, focus tint and mask, which keeps their shapes in
 * step. Mouse and key input both end in tap, and only when onTap is set.
 */
#include "my_container.h"

#include "app_theme.h"
#include "my_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace ui {
namespace {

// Rounds up so that a fractional border still gets whole pixels of room: 1.5 becomes 2.
int ceilInt(double v) { return static_cast<int>(std::ceil(v)); }

}  // namespace

QMargins MyBorder::insets() const {
  const int w = ceilInt(width);
  return QMargins(left ? w : 0, top ? w : 0, right ? w : 0, bottom ? w : 0);
}

ContainerDecoration MyContainer::resolve(const MyContainerOptions& o, const ThemeData& theme) {
  ContainerDecoration d;
  d.margin = o.margin.value_or(QMargins());
  d.fill = o.color.value_or(theme.cardColor);
  d.shape = o.shape;
  const double radius = o.borderRadiusAll.value_or(4.0);
  // Left unset for a circle or when rounding is off; decorationPath then draws an ellipse or a
  // plain rectangle.
  if (o.enableBorderRadius && o.shape == BoxShape::rectangle) d.cornerRadius = radius;
  // A border or border colour in the options has no effect unless bordered is set, and a given
  // border wins over borderColor.
  if (o.bordered) d.border = o.border.value_or(MyBorder::all(1, o.borderColor.value_or(theme.dividerColor)));
  d.padding = o.padding.value_or(QMargins(o.paddingAll.value_or(16), o.paddingAll.value_or(16),
                                          o.paddingAll.value_or(16), o.paddingAll.value_or(16)));
  d.clip = o.clip;
  d.tappable = static_cast<bool>(o.onTap);
  if (d.tappable && o.shape != BoxShape::circle) d.tapRadius = radius;
  return d;
}

QPainterPath decorationPath(const QRectF& box, const ContainerDecoration& d) {
  QPainterPath path;
  if (d.shape == BoxShape::circle) {
    // The circle is centred and as wide as the shorter side: a 100 by 60 box gets a circle of
    // diameter 60 starting 20 from the left.
    const double side = std::min(box.width(), box.height());
    path.addEllipse(QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side));
  } else if (d.cornerRadius) {
    path.addRoundedRect(box, *d.cornerRadius, *d.cornerRadius);
  } else {
    path.addRect(box);
  }
  return path;
}

void paintDecoration(QPainter& painter, const QRectF& box, const ContainerDecoration& d) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = decorationPath(box, d);
  painter.fillPath(path, d.fill);
  if (!d.border) return;
  const MyBorder& b = *d.border;
  const bool allSides = b.left && b.top && b.right && b.bottom;
  // A circle has no separate sides, so its border is stroked all the way round whichever sides are
  // chosen.
  if (allSides || d.shape == BoxShape::circle) {
    const double half = b.width / 2;
    // A pen is centred on its path, so the path moves in by half the width to keep the stroke
    // inside the box. Width 2 and radius 4 give an inset of 1 and a radius of 3.
    const QRectF inner = box.adjusted(half, half, -half, -half);
    ContainerDecoration strokeShape = d;
    if (strokeShape.cornerRadius) strokeShape.cornerRadius = std::max(0.0, *strokeShape.cornerRadius - half);
    painter.setPen(QPen(b.color, b.width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(decorationPath(inner, strokeShape));
    return;
  }
  painter.setPen(Qt::NoPen);
  if (b.top) painter.fillRect(QRectF(box.left(), box.top(), box.width(), b.width), b.color);
  if (b.bottom) painter.fillRect(QRectF(box.left(), box.bottom() - b.width, box.width(), b.width), b.color);
  if (b.left) painter.fillRect(QRectF(box.left(), box.top(), b.width, box.height()), b.color);
  if (b.right) painter.fillRect(QRectF(box.right() - b.width, box.top(), b.width, box.height()), b.color);
}

MyContainer::MyContainer(QWidget* content, MyContainerOptions options, QWidget* parent)
    : QWidget(parent), _content(content), _options(std::move(options)) {
  const ContainerDecoration d = decoration();
  auto* layout = new QVBoxLayout(this);
  // Margin, padding and border all become layout margins, because the widget's rectangle includes
  // the outer margin.
  QMargins inner = d.margin + d.padding;
  if (d.border) inner += d.border->insets();
  layout->setContentsMargins(inner);
  layout->setSpacing(0);
  if (content) layout->addWidget(content);
  const int marginX = d.margin.left() + d.margin.right();
  const int marginY = d.margin.top() + d.margin.bottom();
  // The width and height options leave out the margin: width 100 with 8 on both sides makes the
  // widget 116 wide.
  if (_options.width) setFixedWidth(*_options.width + marginX);
  if (_options.height) setFixedHeight(*_options.height + marginY);
  if (d.tappable) {
    setCursor(Qt::PointingHandCursor);
    // Without a focus policy the widget would not take focus, and the keyboard could not trigger
    // the tap.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(contentText(content));
  }
}

ContainerDecoration MyContainer::decoration() const { return resolve(_options, AppTheme::theme()); }

void MyContainer::paintEvent(QPaintEvent*) {
  const ContainerDecoration d = decoration();
  QPainter painter(this);
  paintDecoration(painter, QRectF(rect().marginsRemoved(d.margin)), d);
  if (hasFocus() && d.tappable) {
    QColor focus = palette().color(QPalette::Highlight);
    focus.setAlpha(60);
    painter.fillPath(decorationPath(QRectF(rect().marginsRemoved(d.margin)), d), focus);
  }
}

void MyContainer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!_options.clip) return;
  const ContainerDecoration d = decoration();
  const QPainterPath path = decorationPath(QRectF(rect().marginsRemoved(d.margin)), d);
  // The mask is in widget coordinates, so it has to be rebuilt for each new size. It limits
  // painting and mouse input for the whole widget, children included.
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void MyContainer::mousePressEvent(QMouseEvent* event) {
  if (_options.onTap && event->button() == Qt::LeftButton) {
    // The base handler would ignore the press and let it pass on to the parent.
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void MyContainer::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the widget cancels the tap. The test uses the full rectangle, margin
  // included.
  if (_options.onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    tap();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void MyContainer::keyPressEvent(QKeyEvent* event) {
  if (_options.onTap && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    tap();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MyContainer::tap() {
  // Signal listeners run before the callback.
  emit tapped();
  if (_options.onTap) _options.onTap();
}

}  // namespace ui
