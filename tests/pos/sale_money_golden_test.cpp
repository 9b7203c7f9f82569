// The money path of a whole cart: range price, fractions, discounts, the
// payment surcharge, tax, the stored lines, the header's net, the totals and
// the payment rows with their change.
#include "pos/cart_controller.h"

#include "pos_fixture.h"

#include <gtest/gtest.h>

namespace {

using pos::Cart;
using pos::CartController;
using postest::kWhen;

// Runs one sale from adding lines to giving change and compares each stage with fixed figures. The
// cart stores its lines as they are added, choosing a payment form with a surcharge rewrites them,
// and the payment rows are then settled against the new total. The stages build on each other, so
// a changed figure early on shifts those after it. Stored lines keep their full precision, while
// the cart's totals and the header are rounded to cents.
class SaleMoneyGolden : public postest::PosTest {};

// One expected stored line. descuento is a percentage and imptosvlr an amount: for A, 3 x 10 less
// 10 % is 27, tax at 15 % is 4.05 and the total 31.05.
struct LineGold {
  const char* producto;
  const char* fraccion;
  double cantidad, precio, descuento, subtotal, imptosvlr, total, numfra;
};

void expectLines(const std::vector<db::Ventasp1Data>& stored, const std::vector<LineGold>& gold) {
  // The size check guards the indexing below, but it returns from this helper alone and the
  // calling test carries on.
  ASSERT_EQ(stored.size(), gold.size());
  for (size_t i = 0; i < gold.size(); ++i) {
    SCOPED_TRACE(gold[i].producto);
    const db::Ventasp1Data& s = stored[i];
    EXPECT_EQ(s.linea, qint64(i + 1));
    EXPECT_EQ(s.producto, QString::fromLatin1(gold[i].producto));
    EXPECT_EQ(s.fraccion, QString::fromLatin1(gold[i].fraccion));
    EXPECT_DOUBLE_EQ(s.cantidad, gold[i].cantidad);
    // The tolerance absorbs binary error and nothing more. A line rounded to cents or to four
    // decimals would fail, for example D's subtotal of 8.565375.
    EXPECT_NEAR(s.precio, gold[i].precio, 1e-12);
    EXPECT_NEAR(s.descuento, gold[i].descuento, 1e-12);
    EXPECT_NEAR(s.subtotal, gold[i].subtotal, 1e-12);
    EXPECT_NEAR(s.imptosvlr, gold[i].imptosvlr, 1e-12);
    EXPECT_NEAR(s.total, gold[i].total, 1e-12);
    EXPECT_DOUBLE_EQ(s.numfra, gold[i].numfra);
  }
}

TEST_F(SaleMoneyGolden, WholeCartFromLinesToChange) {
  user("005");
  // The till fixes the 15 % tax, price list 02 and warehouse B1, so the rows that item() writes
  // must use the same codes.
  till("005", 15, "02", "B1");
  auto item = [&](const char* code, double price, double descto, double factor, bool taxed) {
    const db::Producto row = producto(code, factor, taxed);
    precio(code, price, descto, "02");
    precio(code, 1000, 0, "01");  // another price list, never used
    stock(code, 500, "B1");
    return pos::Product::fromRows(row, db::Precio{"001", row.producto, "02", "P", price, descto, kWhen},
                                  db::StockData{.existencia = 500}, std::nullopt);
  };
  const pos::Product a = item("A", 10.00, 10, 1, true);
  const pos::Product b = item("B", 24.00, 0, 12, true);
  const pos::Product c = item("C", 3.3333, 0, 1, false);
  const pos::Product d = item("D", 1.255, 2.5, 1, true);
  rango("C", 10, 20, 3.00, 5);  // 12 units fall in the range
  formaPago("TC", "T", 5);
  formaPago("EF", "E", 0);

  CartController& cart = CartController::instance();
  ASSERT_TRUE(cart.agregarProductoAlCarrito(a, Cart::caja(), 3));
  ASSERT_TRUE(cart.agregarProductoAlCarrito(b, Cart::fraccion(), 5));
  ASSERT_TRUE(cart.agregarProductoAlCarrito(c, Cart::caja(), 12));
  ASSERT_TRUE(cart.agregarProductoAlCarrito(d, Cart::caja(), 4));
  ASSERT_TRUE(cart.agregarProductoAlCarrito(d, Cart::fraccion(), 3));  // joins the package line
  const qint64 venta = *cart.activeVentaId();

  // B costs 24 / 12 = 2 per fraction. C takes the range price of 3.00 and its 5 %, so 36 becomes
  // 34.2. D is 4 + 3 = 7 units: 7 x 1.255 = 8.785, less 2.5 % gives 8.565375.
  expectLines(storedLines(venta), {
                                      {"A", "C", 3, 10.0, 10, 27.0, 4.05, 31.05, 1},
                                      {"B", "F", 5, 2.0, 0, 10.0, 1.5, 11.5, 12},
                                      {"C", "C", 12, 3.0, 5, 34.2, 0, 34.2, 1},
                                      {"D", "C", 7, 1.255, 2.5, 8.565375, 1.28480625, 9.85018125, 1},
                                  });
  EXPECT_EQ(cart.subtotalVenta(), 84.78);  // 84.785 held just below the tie
  EXPECT_EQ(cart.descuentoVenta(), 5.02);
  EXPECT_EQ(cart.ivaVenta(), 6.83);
  // Rounded from the sum of the line totals, 86.60018125. Adding up the rounded figures above,
  // 84.78 - 5.02 + 6.83, would give 86.59.
  EXPECT_EQ(cart.totalVenta(), 86.60);
  EXPECT_EQ(header(venta)->neto, 86.60);

  // The card surcharge: A keeps 5 of its 10 %, B and D pay more, C's range
  // discount is used up.
  cart.fetchData();
  cart.seleccionarFormaPago("TC");
  // The 5 points first eat the line's discount and the rest raises its price. B has none, so 2 x
  // 1.05 = 2.1. D loses its 2.5 and the remaining 2.5 % gives 1.255 x 1.025 = 1.286375.
  expectLines(storedLines(venta), {
                                      {"A", "C", 3, 10.0, 5, 28.5, 4.275, 32.775, 1},
                                      {"B", "F", 5, 2.1, 0, 10.5, 1.575, 12.075, 12},
                                      {"C", "C", 12, 3.0, 0, 36.0, 0, 36.0, 1},
                                      {"D", "C", 7, 1.286375, 0, 9.004625, 1.35069375, 10.35531875, 1},
                                  });
  EXPECT_EQ(cart.subtotalVenta(), 85.50);
  EXPECT_EQ(cart.descuentoVenta(), 1.50);
  EXPECT_EQ(cart.ivaVenta(), 7.20);
  // The line totals add up to 91.20531875. The rounded parts would again be a cent off, at 91.20.
  EXPECT_EQ(cart.totalVenta(), 91.21);
  EXPECT_EQ(header(venta)->neto, 91.21);

  // Paid 50 by card and 30 + 20 in cash: the cash rows merge, change 8.79.
  const std::pair<const char*, double> pagos[] = {{"TC", 50.0}, {"EF", 30.0}, {"EF", 20.0}};
  qint64 linea = 0;
  for (const auto& [form, monto] : pagos) {
    database->insert(database->ventasp2(),
                     db::Ventasp2Companion::insert({.empresaId = "001", .id = venta, .linea = ++linea,
                                                    .formaspago = form, .monto = monto, .updatedAt = kWhen}));
  }
  // 100 paid covers 91.21, so the call returns zero and writes the 8.79 of change to the header.
  EXPECT_EQ(cart.repararFormasPagoVenta(venta), 0.0);
  EXPECT_EQ(header(venta)->cambio, 8.79);
  const auto& t = database->ventasp2();
  const auto rows = database->select(t).where(t.id.eq(venta)).orderBy({t.linea.asc()}).get();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].formaspago, QStringLiteral("EF"));
  EXPECT_EQ(rows[1].monto, 50.0);
}

}  // namespace
