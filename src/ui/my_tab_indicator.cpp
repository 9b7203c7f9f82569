/*
 * Computes and paints the bar that marks a tab, using a painter object that holds its own copy of
 * the settings.
 */
#include "my_tab_indicator.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

QString toString(MyTabIndicatorStyle style) {
  return style == MyTabIndicatorStyle::circle ? QStringLiteral("MyTabIndicatorStyle.circle")
                                              : QStringLiteral("MyTabIndicatorStyle.rectangle");
}

QRectF MyTabIndicator::indicatorRect(const QPointF& tabOffset, const QSizeF& tabSize) const {
  // A tab at x 100 and 80 wide puts the default 20 wide bar at 130.
  return QRectF(tabOffset.x() + tabSize.width() / 2 - width / 2, yOffset, width, height);
}

MyTabIndicatorPainter MyTabIndicator::createBoxPainter(std::function<void()> onChanged) const {
  return MyTabIndicatorPainter(*this, std::move(onChanged));
}

void MyTabIndicatorPainter::paint(QPainter& painter, const QPointF& tabOffset, const QSizeF& tabSize) const {
  QPainterPath path;
  path.addRoundedRect(_indicator.indicatorRect(tabOffset, tabSize), _indicator.radius, _indicator.radius);
  // Saving and restoring keeps the antialiasing hint from leaking into the caller's later drawing.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, _indicator.color);
  painter.restore();
}

}  // namespace ui
