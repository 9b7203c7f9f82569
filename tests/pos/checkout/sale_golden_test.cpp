// One whole sale, byte for byte: three lines in the cart (a box of a product
// sold by twelves, a range price, fractions), the card surcharge, payment by
// card and cash with change, the commit's stored rows and stock, and the
// ticket as the printer receives it. Run with VX_UPDATE_GOLDEN=1 to rewrite
// golden/sale_ticket.escpos.hex after an intended change of the ticket.
#include "checkout_fixture.h"

#include "support/fake_printer.h"
#include "support/golden_file.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using checkouttest::kWhen;
using pos::Cart;

class SaleGolden : public checkouttest::CheckoutTest {
 protected:
  struct Totals {
    double subtotal, descuento, iva, total;
  };
  void expectTotals(const Totals& t) {
    EXPECT_EQ(cart().subtotalVenta(), t.subtotal);
    EXPECT_EQ(cart().descuentoVenta(), t.descuento);
    EXPECT_EQ(cart().ivaVenta(), t.iva);
    EXPECT_EQ(cart().totalVenta(), t.total);
    EXPECT_EQ(state().total(), t.total);
  }
};

TEST_F(SaleGolden, CartToCommitToTicketBytes) {
  testsupport::FakePrinter printer;
  printerAt(printer.destination(), printer.port());
  session("001", "cajero1");
  user("001", "cajero1");
  till("001", 15);  // price list "01", warehouse "01"
  const pos::Product p1 = product("P001", 10.00, 10, 100, 12, true);
  const pos::Product p2 = product("P002", 2.50, 0, 50, 1, false);
  const pos::Product p3 = product("P003", 24.00, 0, 30, 12, true);
  rango("P002", 5, 10, 2.20, 5);
  form("T1", "T", "", "A", "Tarjeta", 5);
  form("EF", "E", "", "A", "Efectivo");

  ASSERT_TRUE(cart().agregarProductoAlCarrito(p1, Cart::caja(), 3));
  ASSERT_TRUE(cart().agregarProductoAlCarrito(p2, Cart::fraccion(), 6));
  ASSERT_TRUE(cart().agregarProductoAlCarrito(p3, Cart::fraccion(), 2));
  const qint64 venta = *cart().activeVentaId();
  database->update(database->ventasp(), database->ventasp().id.eq(venta),
                   [] { db::VentaspCompanion c; c.fecha = kWhen; return c; }());  // the ticket's date
  expectTotals({47.20, 3.66, 4.65, 48.19});

  controller.nextPage();  // "Proceder al pago"
  // The card's 5 % first eats the discounts, then raises the undiscounted price.
  state().chooseForm(QStringLiteral("T1"));
  expectTotals({47.40, 1.50, 4.90, 50.80});  // 4.905 and 50.805 are held just below the tie
  EXPECT_EQ(state().pending(), 50.80);
  ASSERT_FALSE(state().addPago(QStringLiteral("T1"), QStringLiteral("30.00")));
  state().setCash(25.00);
  EXPECT_EQ(state().change(), 4.20);
  ASSERT_TRUE(state().canPay());
  testsupport::runTask(state().finalizarPagoYGuardar());

  const auto h = header(venta);
  EXPECT_EQ(h->status, QStringLiteral("C"));
  EXPECT_EQ(h->estado, QStringLiteral("P"));
  EXPECT_EQ(h->idLogin, QStringLiteral("cajero1"));
  EXPECT_EQ(h->neto, 50.80);
  EXPECT_EQ(h->cambio, 4.20);
  struct Line {
    const char* producto;
    const char* fraccion;
    double cantidad, precio, descuento, subtotal, imptosvlr, total, numfra;
  };
  const Line gold[] = {
      {"P001", "C", 3, 10.00, 5, 28.50, 4.275, 32.775, 1},
      {"P002", "F", 6, 2.20, 0, 13.20, 0, 13.20, 1},
      {"P003", "F", 2, 2.10, 0, 4.20, 0.63, 4.83, 12},
  };
  const auto lines = storedLines(venta);
  ASSERT_EQ(lines.size(), std::size(gold));
  for (size_t i = 0; i < std::size(gold); ++i) {
    SCOPED_TRACE(gold[i].producto);
    EXPECT_EQ(lines[i].producto, QString::fromLatin1(gold[i].producto));
    EXPECT_EQ(lines[i].fraccion, QString::fromLatin1(gold[i].fraccion));
    EXPECT_EQ(lines[i].cantidad, gold[i].cantidad);
    for (auto [stored, expected] : {std::pair{lines[i].precio, gold[i].precio}, {lines[i].descuento, gold[i].descuento},
                                    {lines[i].subtotal, gold[i].subtotal}, {lines[i].imptosvlr, gold[i].imptosvlr},
                                    {lines[i].total, gold[i].total}}) {
      EXPECT_NEAR(stored, expected, 1e-9);
    }
    EXPECT_EQ(lines[i].numfra, gold[i].numfra);
  }
  expectPayments(venta, {{"T1", 30.00}, {"EF", 25.00}});
  EXPECT_EQ(existencia("P001"), 64);  // 3 boxes of 12
  EXPECT_EQ(existencia("P002"), 44);
  EXPECT_EQ(existencia("P003"), 28);  // 2 fractions

  ASSERT_TRUE(printer.waitForJobs(1));
  const QByteArray ticket = printer.jobs().at(0);
  for (const char* text : {"TOTAL:", "$50.80", "Tarjeta : 30.00", "Efectivo : 25.00", "Cambio:", "4.2", "cajero1"}) {
    EXPECT_TRUE(ticket.contains(text)) << text;
  }
  testsupport::expectGolden(QStringLiteral(VX_POS_GOLDEN_DIR "/sale_ticket.escpos.hex"), testsupport::hexDump(ticket));
  EXPECT_EQ(controller.currentPage(), 2);
  EXPECT_TRUE(cart().carts()->empty());
}

}  // namespace
