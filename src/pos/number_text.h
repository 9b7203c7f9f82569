#pragma once

#include <QString>

namespace pos {

// Numbers as the selling screens and texts write them.
class NumberText {
 public:
  NumberText() = delete;

  // Shortest decimal form that reads back as the same double, with at least
  // one decimal place: 1.0, 2.5, 12.0.
  static QString decimal(double value);

  // A quantity: rounded to four decimals (Money::round4); no decimal point
  // when whole ("3"), else the shortest form ("2.5", "1.2346").
  static QString cantidad(double value);
};

}  // namespace pos
