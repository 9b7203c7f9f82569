// Roundings and number texts of selling.
#include "pos/money.h"
#include "pos/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using pos::Money;
using pos::NumberText;

namespace {

TEST(Money, CartRoundingGoesByTheExactBinaryValueWithTiesAwayFromZero) {
  struct Case {
    double in;
    double out;
    const char* text;
  };
  const Case cases[] = {
      {0.125, 0.13, "0.13"},    // exact tie: away from zero
      {-0.125, -0.13, "-0.13"},
      {0.375, 0.38, "0.38"},    // exact tie, odd cent below
      {2.675, 2.67, "2.67"},    // held as 2.67499...
      {1.005, 1.0, "1.00"},     // held as 1.00499...
      {1.015, 1.01, "1.01"},    // held as 1.01499...
      {8.345, 8.35, "8.35"},    // held as 8.3450000000000006...
      {35.28, 35.28, "35.28"},
      {-0.001, 0.0, "0.00"},    // no "-0.00"
      {99.995, 100.0, "100.00"},
      {0.0, 0.0, "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Money::toStringAsFixed(c.in, 2), QString::fromLatin1(c.text));
    EXPECT_EQ(Money::round2(c.in), c.out);
  }
  EXPECT_TRUE(std::isnan(Money::round2(std::nan(""))));
  EXPECT_EQ(Money::toStringAsFixed(std::numeric_limits<double>::infinity(), 2), QStringLiteral("Infinity"));
  EXPECT_EQ(Money::toStringAsFixed(2.5, 4), QStringLiteral("2.5000"));
  EXPECT_EQ(Money::toStringAsFixed(2.5, 0), QStringLiteral("3"));
}

TEST(Money, CheckoutAndProductRoundingsScaleThenRoundHalvesAway) {
  struct Case {
    double in;
    double cents;
    double four;
  };
  const Case cases[] = {
      {0.125, 0.13, 0.125},
      {-0.125, -0.13, -0.125},
      {2.675, 2.68, 2.675},        // the product by 100 is 267.5 (the cart's rounding gives 2.67)
      {1.005, 1.0, 1.005},         // 100.49999999999999
      {1.23456, 1.23, 1.2346},
      {12.34567, 12.35, 12.3457},
      {0.00005, 0.0, 0.0001},      // 0.5 after scaling: away from zero
      {-0.00005, -0.0, -0.0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Money::roundCents(c.in), c.cents);
    EXPECT_EQ(Money::round4(c.in), c.four);
  }
}

TEST(NumberText, DecimalsAndQuantities) {
  EXPECT_EQ(NumberText::decimal(1.0), QStringLiteral("1.0"));
  EXPECT_EQ(NumberText::decimal(2.5), QStringLiteral("2.5"));
  EXPECT_EQ(NumberText::decimal(12.0), QStringLiteral("12.0"));
  EXPECT_EQ(NumberText::cantidad(3.0), QStringLiteral("3"));
  EXPECT_EQ(NumberText::cantidad(3.25), QStringLiteral("3.25"));
  EXPECT_EQ(NumberText::cantidad(1.23456), QStringLiteral("1.2346"));
  EXPECT_EQ(NumberText::cantidad(-2.0), QStringLiteral("-2"));
}

}  // namespace
