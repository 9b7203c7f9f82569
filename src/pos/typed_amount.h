#pragma once

#include <QString>

namespace pos {

// The one bound on every amount the cashier types: the checkout's cash and
// payment entries, the cash close's four totals. An amount is held as a
// double and counted in whole cents, which a double holds exactly only up to
// about 9·10^13 units; far below that, at the bound, a till never meets a
// real amount, and every sum of such amounts in one sale or close stays exact
// to the cent. What lies beyond it, or is no finite number at all ("inf",
// "nan", "1e400"), is refused where it is typed, with `refusal()`.
class TypedAmount {
 public:
  TypedAmount() = delete;

  // The largest amount taken: just under a thousand million.
  static constexpr double kMaximum = 999'999'999.99;

  // Whether `value` is an amount a till takes: a finite number no further
  // from zero than the maximum.
  static bool fits(double value);
  // The maximum as the till writes it: "$999,999,999.99".
  static QString maximumText();
  // The notice of a refused amount.
  static QString refusal();
};

}  // namespace pos
