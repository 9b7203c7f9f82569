#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <optional>

namespace ui {

enum class MyShadowPosition { topLeft, top, topRight, centerLeft, center, centerRight, bottomLeft, bottom, bottomRight };

QString toString(MyShadowPosition position);  // "MyShadowPosition.bottom"

// The soft bottom shadow of the kit's cards.
struct MyShadow {
  int alpha = 25;
  int elevation = 3;
  double spreadRadius = 0.375;
  double blurRadius = 6;
  QPointF offset{0, 3};
  MyShadowPosition position = MyShadowPosition::bottom;
  std::optional<QColor> color;
  bool darkShadow = false;

  // "MyShadow{alpha: 25, elevation: 3, spreadRadius: 0.375, ...}".
  QString toString() const;
  // The colour drawn: `color`, or else `themeShadow`, at `alpha`.
  QColor shadowColor(const QColor& themeShadow) const;
};

}  // namespace ui
