/*
 * Formats an amount by testing special values first, then whole numbers, then fractions.
 */
#include "double_extension.h"

#include <cmath>

namespace ui::DoubleExtension {

QString precise(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  // Tested before the whole-number check, which an infinity would pass.
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (value == std::trunc(value)) {
    // Keeps the sign of -0.0 out of the text.
    if (value == 0) return QStringLiteral("0");
    return QString::number(value, 'f', 0);
  }
  return QString::number(value, 'f', 4);
}

}  // namespace ui::DoubleExtension
