/*
 * Lays out whole dashes across the widget's width and paints them centred vertically. The count
 * comes from the nominal gap, then dashRects widens the gaps so the last dash ends at the far
 * edge. Both steps are static and depend only on their arguments; paintEvent feeds them the
 * current width.
 */
#include "my_dashed_divider.h"

#include <QPainter>

#include <cmath>

namespace ui {

MyDashedDivider::MyDashedDivider(double dashHeight, const QColor& color, double dashWidth, double dashSpace,
                                 QWidget* parent)
    : QWidget(parent), _dashHeight(dashHeight), _color(color), _dashWidth(dashWidth), _dashSpace(dashSpace) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

int MyDashedDivider::dashCount(double availableWidth, double dashWidth, double dashSpace) {
  const double step = dashWidth + dashSpace;
  // Written as negated comparisons so that NaN is rejected too.
  if (!(availableWidth > 0) || !(step > 0) || !std::isfinite(availableWidth)) return 0;
  return static_cast<int>(std::floor(availableWidth / step));
}

std::vector<QRectF> MyDashedDivider::dashRects(double availableWidth, double dashHeight, double dashWidth,
                                               double dashSpace) {
  const int count = dashCount(availableWidth, dashWidth, dashSpace);
  std::vector<QRectF> rects;
  rects.reserve(count);
  // Width 100, dash 5 and space 3 give 12 dashes and gaps of 40 / 11, about 3.64, so the last runs
  // from 95 to 100. A single dash has no gap to share, and the check avoids dividing by zero.
  const double between = count > 1 ? (availableWidth - count * dashWidth) / (count - 1) : 0;
  for (int i = 0; i < count; ++i) rects.emplace_back(i * (dashWidth + between), 0, dashWidth, dashHeight);
  return rects;
}

QSize MyDashedDivider::sizeHint() const { return QSize(100, static_cast<int>(std::ceil(_dashHeight))); }
QSize MyDashedDivider::minimumSizeHint() const { return QSize(0, static_cast<int>(std::ceil(_dashHeight))); }

void MyDashedDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double top = (height() - _dashHeight) / 2;
  for (QRectF r : dashRects(width(), _dashHeight, _dashWidth, _dashSpace)) {
    // Several dashes are symmetric already, so mirroring matters for a single dash, which moves to
    // the right edge.
    if (layoutDirection() == Qt::RightToLeft) r.moveLeft(width() - r.right());
    painter.fillRect(r.translated(0, top), _color);
  }
}

}  // namespace ui
