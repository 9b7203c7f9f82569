/*
 * Turns shadow settings into readable text and into the colour to draw.
 */
#include "my_shadow.h"

namespace ui {

QString toString(MyShadowPosition position) {
  // Indexed by the enum's value, so the names must stay in its declaration order.
  static const char* const names[] = {"topLeft", "top",        "topRight", "centerLeft", "center",
                                      "centerRight", "bottomLeft", "bottom", "bottomRight"};
  return QStringLiteral("MyShadowPosition.") + QLatin1String(names[static_cast<int>(position)]);
}

QString MyShadow::toString() const {
  auto number = [](double v) { return QString::number(v); };
  // Shows the stored colour as #AARRGGBB, before shadowColor applies alpha.
  const QString colorText = color ? color->name(QColor::HexArgb) : QStringLiteral("null");
  return QStringLiteral("MyShadow{alpha: %1, elevation: %2, spreadRadius: %3, blurRadius: %4, offset: Offset(%5, %6), "
                        "position: %7, color: %8, darkShadow: %9}")
      .arg(alpha)
      .arg(elevation)
      .arg(number(spreadRadius), number(blurRadius), number(offset.x()), number(offset.y()), ui::toString(position),
           colorText, darkShadow ? QStringLiteral("true") : QStringLiteral("false"));
}

QColor MyShadow::shadowColor(const QColor& themeShadow) const {
  QColor c = color.value_or(themeShadow);
  // Replaces the colour's own alpha rather than scaling it: an opaque theme colour ends up at 25
  // by default.
  c.setAlpha(alpha);
  return c;
}

}  // namespace ui
