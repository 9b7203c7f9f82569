#include "orders/rounding.h"

#include <cmath>

namespace orders {

double round4(double value) {
  if (!std::isfinite(value)) return value;
  return std::round(value * 10000.0) / 10000.0;
}

}  // namespace orders
