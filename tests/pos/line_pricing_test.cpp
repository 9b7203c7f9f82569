// The pricing rule of one line.
#include "pos/line_pricing.h"

#include "pos_fixture.h"

#include <gtest/gtest.h>

namespace {

using pos::Cart;
using pos::LinePricing;
using postest::kWhen;

pos::Product product(double factor, bool taxed = true) {
  const db::Producto row{.empresaId = "001", .producto = "P", .impuesto = taxed ? "S" : "N", .factor = factor,
                         .updatedAt = kWhen};
  return pos::Product::fromRows(row, std::nullopt, std::nullopt, std::nullopt);
}

TEST(LinePricing, SurchargeEatsTheDiscountFirstAndRangesReplaceBoth) {
  struct Case {
    const char* name;
    double descto;
    double precio;
    std::optional<db::Precios2Data> range;
    double recargo;
    double desctoEfec;
    double precioEfec;
  };
  const db::Precios2Data range{"001", "P", 5, 10, 8.0, 120.0, kWhen};
  const Case cases[] = {
      {"no surcharge", 8, 10, std::nullopt, 0, 8, 10},
      {"discount above surcharge", 8, 10, std::nullopt, 5, 3, 10},
      {"discount equal to surcharge", 5, 10, std::nullopt, 5, 0, 10},
      {"discount below surcharge", 2, 10, std::nullopt, 5, 0, 10 * 1.03},
      {"no discount", 0, 10, std::nullopt, 5, 0, 10 * 1.05},
      {"negative discount", -4, 10, std::nullopt, 0, 0, 10},
      {"range over 100 percent", 8, 10, range, 0, 100, 8},
      {"range then surcharge", 8, 10, range, 30, 90, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pos::PrecioDescuento pd = LinePricing::effective(c.descto, c.precio, c.range, c.recargo);
    EXPECT_DOUBLE_EQ(pd.desctoEfec, c.desctoEfec);
    EXPECT_DOUBLE_EQ(pd.precioEfec, c.precioEfec);
  }
}

TEST(LinePricing, LineAmountsBySizeAndTax) {
  struct Case {
    const char* name;
    double factor;
    const char* size;
    double quantity;
    double desctoEfec;
    double precioEfec;
    bool taxed;
    double precio, subtotal, imptosvlr, total, numfra;
    const char* fraccion;
  };
  const Case cases[] = {
      {"worked line", 1, "Caja", 3, 10, 10, true, 10, 27, 3.24, 30.24, 1, "C"},
      {"with surcharge 15", 1, "Caja", 3, 0, 10.5, true, 10.5, 31.5, 3.78, 35.28, 1, "C"},
      {"fraction of 12", 12, "Fracción", 1, 0, 24, true, 2, 2, 0.24, 2.24, 12, "F"},
      {"fraction, factor 0", 0, "Fracción", 1, 0, 24, false, 24, 24, 0, 24, 1, "F"},
      {"package of 12", 12, "Caja", 2, 0, 24, false, 24, 48, 0, 48, 1, "C"},
      {"full discount", 1, "Caja", 2, 100, 5, true, 5, 0, 0, 0, 1, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cart line{product(c.factor, c.taxed), c.quantity, QString::fromUtf8(c.size)};
    const pos::LineAmounts a = LinePricing::amounts(line, {c.desctoEfec, c.precioEfec}, 12);
    EXPECT_DOUBLE_EQ(a.precio, c.precio);
    EXPECT_DOUBLE_EQ(a.subtotal, c.subtotal);
    EXPECT_NEAR(a.imptosvlr, c.imptosvlr, 1e-12);
    EXPECT_NEAR(a.total, c.total, 1e-12);
    EXPECT_DOUBLE_EQ(a.numfra, c.numfra);
    EXPECT_EQ(a.fraccion, QString::fromLatin1(c.fraccion));
    EXPECT_EQ(a.impuesto, c.taxed);
  }
  const Cart priceless{product(1), 1, Cart::caja()};
  EXPECT_TRUE(LinePricing::amounts(priceless, {0, 0}, 12).isPriceless());
}

}  // namespace
