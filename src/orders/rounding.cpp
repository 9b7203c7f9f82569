#include "orders/rounding.h"

#include "pos/money.h"

namespace orders {

// The order area's products round as the till's do.
double round4(double value) { return pos::Money::round4(value); }

}  // namespace orders
