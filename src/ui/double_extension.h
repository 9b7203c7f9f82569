#pragma once

#include <QString>

namespace ui::DoubleExtension {

// A number as text for amounts: no decimals when it is whole ("3"), else
// exactly four, rounded ("2.5000", "12.3457"). Zero is "0" whatever its sign;
// NaN and the infinities are "NaN", "Infinity" and "-Infinity".
QString precise(double value);

}  // namespace ui::DoubleExtension
