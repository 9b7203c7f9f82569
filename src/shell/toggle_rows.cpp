#include "shell/toggle_rows.h"

namespace shell {

ToggleRowSpec themeToggleRow(bool dark, RowPlace place) {
  const bool drawer = place == RowPlace::drawer;
  if (dark) {
    return {QStringLiteral("icons/launcher/sun_outline.png"),
            drawer ? QStringLiteral("claro_modo") : QStringLiteral("modo_claro"), {}};
  }
  return {QStringLiteral("icons/launcher/moon_outline.png"),
          drawer ? QStringLiteral("ocuro_modo") : QStringLiteral("modo_oscuro"), {}};
}

ToggleRowSpec directionToggleRow(Qt::LayoutDirection current) {
  if (current == Qt::RightToLeft) {
    return {QStringLiteral("icons/launcher/paragraph_ltr_outline.png"), QStringLiteral("izquierda_a_derecha"),
            QStringLiteral(" (LTR)")};
  }
  return {QStringLiteral("icons/launcher/paragraph_rtl_outline.png"), QStringLiteral("derecha_a_izquierda"),
          QStringLiteral(" (RTL)")};
}

}  // namespace shell
