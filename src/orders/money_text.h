#pragma once

#include <QString>

namespace orders {

// An amount as the dashboard and the order detail show it (without the "$"):
// exactly two decimals after a point, rounded with halves away from zero,
// and a comma between every group of three digits before the point:
// 1234567.891 gives "1,234,567.89", 1000 gives "1,000.00".
QString formatearValor(double value);

// A number with at least one digit after the point, in its shortest exact
// form: 2 gives "2.0", 2.5 gives "2.5".
QString decimalText(double value);

}  // namespace orders
