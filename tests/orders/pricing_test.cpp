// The order area's product model and the amounts of one order line.
#include "orders/order_line.h"
#include "orders/product.h"
#include "orders/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using orders::OrderLine;
using orders::Product;

// Ties such as 1.03125 are exact in binary, so they really test the rule: scaled by 10000 it is
// 10312.5, which goes to 10313, where rounding halves to even would give 10312. The negative twins
// rule out an implementation that always rounds halves upwards.
TEST(Rounding, FourDecimalsWithHalvesAwayFromZero) {
  struct Case {
    double in;
    double out;
  };
  const Case cases[] = {
      // Exact binary ties (n/32): the half goes away from zero.
      {1.03125, 1.0313}, {-1.03125, -1.0313}, {0.15625, 0.1563}, {-0.15625, -0.1563},
      {1.23456, 1.2346}, {12.5, 12.5},        {1.00004, 1.0},    {-1.23456, -1.2346}, {0.0, 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(orders::round4(c.in), c.out) << c.in;
}

// Pins what fromRows does with optional rows: missing stock becomes 0, while a missing picture
// stays absent. The price is rounded to four decimals on the way in, so 1.23456 arrives as 1.2346.
TEST(Product, FromRowsTakesPriceStockAndPicture) {
  const db::Producto producto{.producto = "P1", .descripcion = "Agua", .clase = "BEB", .marca = "M", .medida = "UND",
                              .impuesto = "S", .factor = 12};
  const db::Precio precio{.producto = "P1", .codigo = "01", .precio = 1.23456, .descto = 12.5};

  const Product withoutStock = Product::fromRows(producto, precio, std::nullopt, std::nullopt);
  EXPECT_DOUBLE_EQ(withoutStock.precio, 1.2346);
  EXPECT_DOUBLE_EQ(withoutStock.descto, 12.5);
  EXPECT_EQ(withoutStock.existencia, 0.0);
  EXPECT_FALSE(withoutStock.imagenBlob.has_value());
  EXPECT_EQ(withoutStock.clase, "BEB");
  EXPECT_EQ(withoutStock.factor, 12);

  const Product withStock =
      Product::fromRows(producto, precio, db::StockData{.existencia = 3.5}, QByteArray("png"));
  EXPECT_EQ(withStock.existencia, 3.5);
  EXPECT_EQ(withStock.imagenBlob, QByteArray("png"));
}

// Sets only what the line amounts below depend on, plus a code; the other fields keep their
// defaults.
Product product(double precio, double descto, const QString& impuesto) {
  Product p;
  p.producto = "P1";
  p.precio = precio;
  p.descto = descto;
  p.impuesto = impuesto;
  return p;
}

// The list discount, manual discount and bonus share are added as percentages, capped at 100, and
// taken off price times quantity; tax applies to what remains. For "all three discounts add up", 5
// + 10 + 2/10 of 100 makes 35 % of 100, leaving 65, and 12 % tax adds 7.8 for 72.8.
TEST(OrderLine, AmountsFollowDiscountsBonusAndTax) {
  struct Case {
    const char* name;
    double precio, cantidad, descto, manual, bonus, rate;
    const char* flag;
    double descuento, stotal, impuesto, total;
  };
  const Case cases[] = {
      {"plain taxed", 10, 3, 0, 0, 0, 15, "S", 0, 30, 4.5, 34.5},
      {"lower-case flag is taxed", 10, 3, 0, 0, 0, 15, "s", 0, 30, 4.5, 34.5},
      {"flag N is not taxed", 10, 3, 0, 0, 0, 15, "N", 0, 30, 0, 30},
      {"empty flag is not taxed", 10, 3, 0, 0, 0, 15, "", 0, 30, 0, 30},
      {"bonus 2 on 10 adds 20 %", 10, 10, 0, 0, 2, 0, "S", 20, 80, 0, 80},
      {"bonus 1 on 4 adds 25 %", 10, 4, 0, 0, 1, 0, "S", 10, 30, 0, 30},
      {"all three discounts add up", 10, 10, 5, 10, 2, 12, "S", 35, 65, 7.8, 72.8},
      {"over 100 % is capped: never negative", 10, 2, 10, 95, 0, 15, "S", 20, 0, 0, 0},
      {"zero quantity gives no bonus share", 10, 0, 0, 0, 3, 15, "S", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    OrderLine line(product(c.precio, c.descto, QString::fromLatin1(c.flag)), c.rate);
    line.cantidad = c.cantidad;
    line.setDescuentoManual(c.manual);
    line.setBonificacion(c.bonus);
    // The amounts come from floating-point percentages, so they are compared within a tolerance,
    // and the case name identifies a failing row.
    EXPECT_NEAR(line.descuento(), c.descuento, 1e-9) << c.name;
    EXPECT_NEAR(line.stotal(), c.stotal, 1e-9) << c.name;
    EXPECT_NEAR(line.impuesto(), c.impuesto, 1e-9) << c.name;
    EXPECT_NEAR(line.total(), c.total, 1e-9) << c.name;
  }
}

// Out-of-range edits are pulled to the nearest limit, 0 for the bonus and 0 to 100 for the manual
// discount, whereas absurd or non-numeric input is ignored.
TEST(OrderLine, EditsAreClampedAndRangePricesFallBackToTheList) {
  OrderLine line(product(10, 5, "S"), 0);
  line.setBonificacion(-3);
  EXPECT_EQ(line.bonificacion(), 0);
  line.setDescuentoManual(150);
  EXPECT_EQ(line.descuentoManual(), 100);
  line.setDescuentoManual(-5);
  EXPECT_EQ(line.descuentoManual(), 0);
  // What is no number, or no amount a till takes, leaves them as they were.
  line.setBonificacion(2);
  // Starting from 2 and 30 makes an ignored edit distinguishable from one clamped to 0 or 100.
  line.setDescuentoManual(30);
  for (const double wrong : {1e308, 1e10, std::numeric_limits<double>::infinity(), std::nan("")}) {
    line.setBonificacion(wrong);
    EXPECT_EQ(line.bonificacion(), 2) << wrong;
  }
  line.setDescuentoManual(std::nan(""));
  EXPECT_EQ(line.descuentoManual(), 30);
  line.setDescuentoManual(0);

  line.aplicarPrecioEspecial(8.5, 0);  // a range percentage of 0 removes the list discount
  EXPECT_EQ(line.precio, 8.5);
  EXPECT_EQ(line.porcentajeDescuento, 0);
  // The previous call left the price at 8.5, so getting 10 shows that the fallback is the
  // product's list price and not the line's current one.
  line.aplicarPrecioEspecial(0, 7);  // a range price of 0 keeps the list price
  EXPECT_EQ(line.precio, 10);
  EXPECT_EQ(line.porcentajeDescuento, 7);
  // Brings back both list values, replacing the 7 % from the range with the product's own 5 %.
  line.resetearPreciosOriginales();
  EXPECT_EQ(line.precio, 10);
  EXPECT_EQ(line.porcentajeDescuento, 5);
}

}  // namespace
