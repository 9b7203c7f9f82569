#pragma once

#include <QString>

namespace pos {

// The roundings of money and quantities in selling. Each rule lives here
// once; the cart, the product model and the checkout call these.
class Money {
 public:
  Money() = delete;

  // `value` with exactly `digits` decimals, rounded from its exact binary
  // value to the nearest, an exact tie going away from zero (0.125 gives
  // "0.13"; 2.675, held as 2.67499..., gives "2.67"). A result that rounds to
  // zero carries no sign. NaN and the infinities give "NaN", "Infinity" and
  // "-Infinity".
  static QString toStringAsFixed(double value, int digits);

  // The cart's rounding to cents: the two-decimal text above read back as a
  // number (1.005 gives 1.0). NaN stays NaN.
  static double round2(double value);

  // The checkout's rounding to cents: times 100, to the nearest integer with
  // halves away from zero, divided by 100.
  static double roundCents(double value);

  // The same rounding counted in whole cents: times 100, to the nearest
  // integer with halves away from zero. The whole number is held as a double
  // (exact up to 2^53 cents; NaN and the infinities stay what they are), so
  // that sums and comparisons of amounts are exact, where those of amounts in
  // units are not: 0.06 + 0.01 falls short of 0.07.
  static double cents(double value);

  // The product model's rounding to four decimals: times 10000, to the
  // nearest integer with halves away from zero, divided by 10000.
  static double round4(double value);
};

}  // namespace pos
