#pragma once

#include <QString>

namespace pos {

// The one bound on every amount the cashier types: the checkout's cash and
// payment entries, the cash close's four totals, and the order area's typed
// quantities, bonus units and manual discounts. An amount is held as a
// double and counted in whole cents, which a double holds exactly only up to
// about 9·10^13 units; far below that, at the bound, a till never meets a
// real amount, and every sum of such amounts in one sale or close stays exact
// to the cent. What lies beyond it, or is no finite number at all ("inf",
// "1e400"), is refused where it is typed, with `refusal()`.
class TypedAmount {
 public:
  TypedAmount() = delete;

  // The largest amount taken: just under a thousand million.
  static constexpr double kMaximum = 999'999'999.99;

  // Which rule a typed text broke.
  enum class Fault {
    none,
    notANumber,   // "abc", "12.5.1", "nan", blank
    comma,        // a number but for its commas: "10,5", "1,250", ",5"
    beyondBound,  // a number, but no finite one within the maximum: "1e15", "1e400", "inf"
  };
  struct Reading {
    // The number read: a taken amount; beyond the bound the number, or an
    // infinity of its sign when a double cannot hold it; 0 for no number.
    double value = 0.0;
    Fault fault = Fault::none;
  };

  // Whether `value` is an amount a till takes: a finite number no further
  // from zero than the maximum.
  static bool fits(double value);
  // A text as typed (trimmed; "." before the decimals, no thousands
  // separator) read by that rule. A text with a comma is never read as a
  // number: it is `comma` when it would be one without its commas (a comma
  // typed for the decimal point, or a thousands separator), else `notANumber`.
  static Reading read(const QString& text);
  // The maximum as a number is written: "999,999,999.99".
  static QString maximumNumberText();
  // The maximum as the till writes an amount: "$999,999,999.99".
  static QString maximumText();
  // The notice of a refused amount.
  static QString refusal();
  // The rule a text with a comma broke: "Escriba los decimales con punto,
  // sin comas (10.5)."
  static QString commaRule();
};

}  // namespace pos
