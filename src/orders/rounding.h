#pragma once

namespace orders {

// The four-decimal rounding of prices and discount percentages: the value
// times 10000, rounded to the nearest whole number with halves away from
// zero, divided by 10000. The one place where the order area rounds a value
// it keeps (order amounts themselves are never rounded).
double round4(double value);

}  // namespace orders
