#pragma once

#include <QString>

namespace backend {

// `value` as text with exactly `decimals` decimals (a full stop, no grouping),
// rounded from its exact binary value with ties away from zero, like the
// sale's money helpers: 0.125 gives "0.13", 1.005 (stored as 1.00499…) "1.00".
// A value that rounds to zero carries no sign.
QString fixedText(double value, int decimals);

}  // namespace backend
