/*
 * Supplies one light and one dark pair of colours, each built at its first call and shared
 * afterwards.
 */
#include "custom_theme.h"

namespace ui {

const CustomTheme& CustomTheme::lightCustomTheme() {
  static const CustomTheme t{QColor(0xF6, 0xF6, 0xF6), QColor(0xEE, 0xEE, 0xEE)};
  return t;
}

const CustomTheme& CustomTheme::darkCustomTheme() {
  static const CustomTheme t{QColor(0x22, 0x23, 0x27), QColor(0x30, 0x30, 0x30)};
  return t;
}

}  // namespace ui
