#pragma once

#include <QColor>

namespace ui {

// Card and border colours of the launcher's tiles and panels.
struct CustomTheme {
  QColor card;
  QColor border;

  static const CustomTheme& lightCustomTheme();
  static const CustomTheme& darkCustomTheme();
  static QColor skyBlue() { return QColor(0x63, 0x9F, 0xDC); }  // direction toggle tint
  static QColor occur() { return QColor(0xB3, 0x82, 0x20); }    // theme toggle tint

  bool operator==(const CustomTheme&) const = default;
};

}  // namespace ui
