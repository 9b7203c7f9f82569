#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace ui {

// One resolved text style: what a text is drawn with.
struct TextStyle {
  QString fontFamily;               // empty: the application's default font
  double fontSize = 14;             // logical pixels
  std::optional<int> fontWeight;    // drawn weight 100..900; none: the font's normal weight
  std::optional<double> letterSpacing;
  std::optional<double> wordSpacing;
  std::optional<double> height;     // line-height factor
  QColor color;                     // invalid: inherited

  // The QFont of this style over `base` (family, pixel size, weight, spacing).
  QFont toFont(const QFont& base = QFont()) const;

  bool operator==(const TextStyle&) const = default;
};

}  // namespace ui
