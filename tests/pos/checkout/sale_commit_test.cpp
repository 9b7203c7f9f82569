// The commit of a sale: the whole money path from cart to ticket, the
// refusals that write nothing, credit, stock, and what never commits twice.
#include "pos/checkout/sale_commit.h"

#include "checkout_fixture.h"

#include "printing/fake_channels.h"
#include "printing/network_printer.h"
#include "support/fake_printer.h"
#include "support/full_disk.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using checkouttest::kWhen;
using pos::PaymentEntry;
using pos::SaleCommit;

// Tests the commit of a sale in two ways: through the helper that calls it directly with hand-made
// payments, and through the page's state, where the printing, the notices and the page change take
// part as well. A test stores its forms, customers and products first, opens a sale, commits it,
// and reads the header, payments, lines and stock back from the database. Rows stay for the whole
// test, so the loops over cases clear the cart after each round and delete the sales that were
// refused, which would otherwise still be open.
class CheckoutCommit : public checkouttest::CheckoutTest {
 protected:
  // In memory unless a derived fixture asks for a file.
  explicit CheckoutCommit(Storage storage = Storage::memory) : CheckoutTest(storage) {}
  // Entries go in before the cash because cash lowers the pending amount an entry may reach: with
  // a total of 12.13, cash of 10 typed first would leave 2.13 and a card entry of 5 would be
  // refused. addPago returns the refusal text, so no value means accepted. QString::number writes
  // six significant digits, so the amounts given here have to fit in them.
  void pay(std::vector<PaymentEntry> pagos, double cash) {
    for (const PaymentEntry& p : pagos) ASSERT_FALSE(state().addPago(p.codigo, QString::number(p.valor)));
    state().setCash(cash);
  }
  SaleCommit::Outcome commit(std::vector<PaymentEntry> pagos, double cash, std::optional<QVariantMap> cliente = {},
                             double total = -1) {
    // Reloads the cart first, so that rows a test changed directly in the database count in the
    // total and in the commit.
    cart().fetchData();
    // A negative total means "work it out from the sale". Tests pass their own where that would
    // not serve, as with a line whose price was set to zero or a sale already closed.
    const double t = total >= 0 ? total : cart()._calculateFromDbOrCart();
    return SaleCommit::commit(cart(), {.pagos = std::move(pagos), .cash = cash, .total = t, .cliente = cliente, .now = kWhen});
  }
  static QVariantMap customer(const char* idt) { return {{"idt", QString::fromLatin1(idt)}}; }
  // Covers the header and the payments only; stock and the customer's credit are checked by the
  // tests that need them. The sale must exist, since its header is dereferenced.
  void expectUntouched(qint64 venta) {
    EXPECT_EQ(header(venta)->status, QStringLiteral("A"));
    EXPECT_TRUE(payments(venta).empty());
  }
};

TEST_F(CheckoutCommit, WholeSaleFromCartToTicketBytes) {
  testsupport::FakePrinter printer;
  printerAt(printer.destination(), printer.port());
  form("TC", "T", "", "A", "Tarjeta de crédito");
  form("EF", "E");
  // 12 is the number of fractions in a box, 100 the stock, and the last argument makes the product
  // taxed; the bread below is untaxed.
  const pos::Product leche = product("LCH", 12.40, 0, 100, 12, true);
  const pos::Product pan = product("PAN", 1.25, 0, 40, 1, false);
  till("001", 15);
  ASSERT_TRUE(cart().agregarProductoAlCarrito(leche, pos::Cart::fraccion(), 6));  // 6 x 12.40 / 12
  ASSERT_TRUE(cart().agregarProductoAlCarrito(pan, pos::Cart::caja(), 4));
  // Taken now because the commit empties the cart, and the stored rows are looked up by this id
  // afterwards.
  const qint64 venta = *cart().activeVentaId();

  // 6.20 + 15 % = 7.13, plus 5.00 untaxed: 12.13. 5.00 by card, 10 in cash.
  EXPECT_EQ(state().total(), 12.13);
  controller.nextPage();  // "Proceder al pago"
  pay({{"TC", "", 5.0}}, 10.0);
  EXPECT_TRUE(state().canPay());
  // 5.00 + 10.00 - 12.13 = 2.87.
  EXPECT_EQ(state().change(), 2.87);
  testsupport::runTask(state().finalizarPagoYGuardar());

  const auto h = header(venta);
  // status and estado are separate columns: status goes from A, open, to C with the commit, while
  // estado reads P.
  EXPECT_EQ(h->status, QStringLiteral("C"));
  EXPECT_EQ(h->estado, QStringLiteral("P"));
  EXPECT_EQ(h->neto, 12.13);
  EXPECT_EQ(h->cambio, 2.87);
  EXPECT_EQ(h->cliente, QString());
  // The cash row keeps the full 10.00 handed over, with the change apart in the header: 15.00 of
  // payments less 2.87 is the 12.13 of the sale.
  expectPayments(venta, {{"TC", 5.0}, {"EF", 10.0}});
  EXPECT_EQ(existencia("LCH"), 94.0);  // 6 fractions
  EXPECT_EQ(existencia("PAN"), 36.0);

  // The job has to have arrived before its bytes are read; the assert stops the test before at(0)
  // on an empty list.
  ASSERT_TRUE(printer.waitForJobs(1));
  const QByteArray ticket = printer.jobs().at(0);
  // ESC @ is the ESC/POS command that resets the printer, so it has to come before the text.
  EXPECT_TRUE(ticket.startsWith("\x1b@"));
  // "Tarjeta de cr" stops before the accented letter, whose bytes depend on the printer's
  // character table. $15.00 is the sum of both payments.
  for (const char* text : {"Tienda Sol", "$12.13", "Tarjeta de cr", "$2.87", "$15.00"}) {
    EXPECT_TRUE(ticket.contains(text)) << text << "\n" << ticket.toStdString();
  }
  EXPECT_TRUE(noticeTexts().filter(QStringLiteral("imprimir")).isEmpty()) << noticeTexts().join('|').toStdString();
  EXPECT_EQ(controller.currentPage(), 2);
  EXPECT_TRUE(cart().carts()->empty());
  // Still set after a successful commit, unlike after a refused or failed one, which clears it so
  // the cashier can try again.
  EXPECT_TRUE(state().processing());
}

TEST_F(CheckoutCommit, RefusalsWriteNothing) {
  form("CR", "N", "1101", "A", "Crédito");
  form("TC", "T");
  // 1000 of limit with 950 used leaves 50 of credit, on the same account 1101 as the form CR.
  cliente("0901", "Ana Pérez", 1000, 950, "1101");
  // Sets the limit of 200 for a final consumer, which the 200.01 case passes by one cent.
  database->upsert(database->cajas(),
                   db::Caja{.empresaId = "001", .caja = "001", .bodega = "01", .valormaxcf = 200, .tipoPrecio = "01",
                            .updatedAt = kWhen}
                       .toCompanion());
  struct Case {
    const char* name;
    double precio;
    std::vector<PaymentEntry> pagos;
    double cash;
    std::optional<QVariantMap> cliente;
    const char* message;
  };
  // Each case breaks one rule and keeps clear of the others. The two credits of 30 fit the 50 left
  // one by one but not together, and the message names a single entry of $30.00. The final
  // consumer hands over 300, so the payment is not what stops the sale. 40 + 59.98 is two cents
  // short, and 100.02 two cents over.
  const Case cases[] = {
      {"credit without customer", 50, {{"CR", "Crédito", 50}}, 0, {},
       "Esta forma de pago requiere seleccionar un cliente. Por favor seleccione un cliente antes de continuar."},
      {"credit above the available", 100, {{"CR", "Crédito", 100}}, 0, customer("0901"),
       "El valor de la forma de pago \"Crédito\" ($100.00) supera el cupo del cliente ($1000.00) y la cuenta mayor "
       "del cliente coincide con la del pago. No es posible continuar."},
      {"two credits over the available together", 60, {{"CR", "Crédito", 30}, {"CR", "Crédito", 30}}, 0,
       customer("0901"),
       "El valor de la forma de pago \"Crédito\" ($30.00) supera el cupo del cliente ($1000.00) y la cuenta mayor "
       "del cliente coincide con la del pago. No es posible continuar."},
      {"final consumer above the limit", 200.01, {}, 300, {},
       "El total de la venta $200.01 excede el valor máximo permitido para facturación al consumidor final "
       "($200.00). Seleccione un cliente!."},
      {"short by more than a cent", 100, {{"TC", "TC", 40}}, 59.98, {},
       "Los pagos registrados ($99.98) no cubren el total de la venta ($100.00)."},
      {"entries above the total", 100, {{"TC", "TC", 100.02}}, 0, {},
       "La suma de las formas de pago no puede superar el total del carrito."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 venta = sale(c.precio);
    const auto outcome = commit(c.pagos, c.cash, c.cliente);
    EXPECT_EQ(outcome.result, SaleCommit::Result::refused);
    EXPECT_EQ(outcome.message, QString::fromUtf8(c.message));
    expectUntouched(venta);
    // A refusal must also leave the credit used and the stock as they were, which expectUntouched
    // does not look at.
    EXPECT_EQ(storedCliente("0901")->consumo, 950);
    EXPECT_EQ(existencia("P1"), 100);
    // A refused sale is still open, so its lines and header go before the next case opens its own.
    database->deleteWhere(database->ventasp1(), database->ventasp1().id.eq(venta));
    database->deleteWhere(database->ventasp(), database->ventasp().id.eq(venta));
    cart().clearCart();
  }
}

TEST_F(CheckoutCommit, LinesWithoutPriceAreRefused) {
  const qint64 venta = sale(5);
  // The price is changed in the stored line behind the cart's back; the reload in the commit
  // helper picks it up.
  database->update(database->ventasp1(), database->ventasp1().id.eq(venta),
                   [] { db::Ventasp1Companion c; c.precio = 0.0; return c; }());
  // The total of 5 is given by hand: worked out again from the line it would be zero, and the test
  // is about the price, not the amount.
  const auto outcome = commit({}, 10, {}, 5);
  EXPECT_EQ(outcome.message, QStringLiteral("No se puede facturar: los productos P1 no tienen precio configurado."));
  expectUntouched(venta);
}

TEST_F(CheckoutCommit, CreditCountsOnlyOnTheCustomersAccount) {
  struct Case {
    const char* name;
    const char* formCta;
    const char* clienteCta;
    double valor;
    double consumo;  // after the commit
  };
  // With 50 of credit left, 40 on the customer's own account fits and raises the used credit from
  // 950 to 990. 100 on another account is above those 50 and still commits, and the used credit
  // stays at 950.
  const Case cases[] = {
      {"same account within credit", "1101", "1101", 40, 990},
      {"other account, above credit", "2202", "1101", 100, 950},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form("CR", "N", c.formCta);
    // Stored again in each round, which puts the used credit back to 950 after the first case
    // raised it.
    cliente("0901", "Ana", 1000, 950, c.clienteCta);
    const qint64 venta = sale(100);
    std::vector<PaymentEntry> pagos;
    if (c.valor > 0) pagos.push_back({"CR", "Crédito", c.valor});
    // Cash pays what the credit does not: 60 in the first case, nothing in the second.
    const auto outcome = commit(pagos, 100 - c.valor, customer("0901"));
    ASSERT_EQ(outcome.result, SaleCommit::Result::committed) << outcome.message.toStdString();
    EXPECT_EQ(storedCliente("0901")->consumo, c.consumo);
    EXPECT_EQ(header(venta)->cliente, QStringLiteral("0901"));
    cart().clearCart();
  }
}

// The customer's available credit and the credit payments are compared in
// cents: 0.30 less 0.10 leaves room for exactly 0.20.
TEST_F(CheckoutCommit, CreditIsComparedInCents) {
  form("CR", "N", "1101");
  struct Case {
    double valor;
    bool commits;
  };
  // As doubles, 0.30 - 0.10 is slightly less than 0.20, so a plain comparison would refuse the
  // first case. In cents it is 20 against 20, and the 21 of the second case is refused.
  for (const Case c : {Case{0.20, true}, Case{0.21, false}}) {
    SCOPED_TRACE(c.valor);
    cliente("0901", "Ana", 0.30, 0.10, "1101");
    const qint64 venta = sale(c.valor);
    const auto outcome = commit({{"CR", "Crédito", c.valor}}, 0, customer("0901"));
    EXPECT_EQ(outcome.result == SaleCommit::Result::committed, c.commits) << outcome.message.toStdString();
    // 0.10 + 0.20 is not exactly 0.30 in binary, hence the comparison that tolerates the last
    // digits.
    EXPECT_DOUBLE_EQ(storedCliente("0901")->consumo, c.commits ? 0.30 : 0.10);
    database->deleteWhere(database->ventasp1(), database->ventasp1().id.eq(venta));
    database->deleteWhere(database->ventasp(), database->ventasp().id.eq(venta));
    cart().clearCart();
  }
}

// The commit counts in whole cents as the page does: cash a cent short, or a
// card entry a cent over, closes the sale whatever its total; two cents never.
TEST_F(CheckoutCommit, OneCentOfDifferenceIsAllowedForEveryTotal) {
  form("TC", "T");
  struct Case {
    const char* name;
    // No value means no card entry at all, which is not the same as 0, an entry for the exact
    // total.
    std::optional<int> card;  // the card entry less the total, in cents
    std::optional<int> cash;  // the cash less the total, in cents
    bool commits;
    double cambio;
  };
  const Case cases[] = {
      {"cash a cent short", std::nullopt, -1, true, 0.0},
      {"cash two cents short", std::nullopt, -2, false, 0.0},
      {"card a cent over", 1, std::nullopt, true, 0.01},
      {"card two cents over", 2, std::nullopt, false, 0.0},
  };
  std::vector<int> totals;  // in cents: the first ones and a span past 2.00
  // Starts at 3 so that cash two cents short is still at least one cent.
  for (int c = 3; c <= 60; ++c) totals.push_back(c);
  for (int c = 200; c <= 260; ++c) totals.push_back(c);
  for (const Case& k : cases) {
    QStringList wrong;
    for (const int c : totals) {
      const qint64 venta = sale(c / 100.0);
      std::vector<PaymentEntry> pagos;
      // Added in whole cents and divided once, so the amount is the same double a typed text with
      // two decimals gives.
      if (k.card) pagos.push_back({"TC", "TC", (c + *k.card) / 100.0});
      const auto outcome = commit(pagos, k.cash ? (c + *k.cash) / 100.0 : 0.0);
      const auto h = header(venta);
      const bool committed = outcome.result == SaleCommit::Result::committed;
      // A committed sale must hold the exact total and change: a total of 2.00 paid with a card
      // entry of 2.01 stores 0.01 of change. A refused one must still be open and without
      // payments.
      const bool right = committed == k.commits &&
                         (committed ? h->neto == c / 100.0 && h->cambio == k.cambio
                                    : h->status == QStringLiteral("A") && payments(venta).empty());
      // Collected instead of checked one by one, so a failure reports the first totals that went
      // wrong and not hundreds of lines.
      if (!right) wrong << QString::number(c / 100.0, 'f', 2);
      // A committed sale is closed and can stay; one that was refused would still be open for the
      // next total.
      if (!committed) {
        database->deleteWhere(database->ventasp1(), database->ventasp1().id.eq(venta));
        database->deleteWhere(database->ventasp(), database->ventasp().id.eq(venta));
      }
      cart().clearCart();
    }
    EXPECT_TRUE(wrong.isEmpty()) << k.name << ": wrong at " << wrong.mid(0, 10).join(QStringLiteral(", ")).toStdString();
  }
}

TEST_F(CheckoutCommit, StockCountsFractionsAndStopsAtZero) {
  struct Case {
    const char* code;
    double factor;
    const char* size;
    double cantidad, existencia, left, numfra;
  };
  // left is the stock expected afterwards: 3 boxes of 12 take 36 from 100 and leave 64. numfra is
  // what the stored line must hold, 12 for the line sold in fractions and 1 for those sold in
  // boxes.
  const Case cases[] = {
      {"FR", 12, pos::Cart::kFraccion, 2, 30, 28, 12},  // fractions count as they are
      {"BX", 12, pos::Cart::kCaja, 3, 100, 64, 1},      // boxes of 12
      {"F0", 0, pos::Cart::kCaja, 2, 10, 8, 1},         // a factor of 0 counts 1
      {"SH", 12, pos::Cart::kCaja, 1, 5, 0, 1},         // short: down to 0
      {"NG", 1, pos::Cart::kCaja, 1, -2, -2, 1},        // never raised
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(cart().agregarProductoAlCarrito(product(c.code, 24, 0, 100, c.factor, false),
                                                QString::fromUtf8(c.size), c.cantidad));
    // Set after the line is in the cart, so the short and negative cases stand for stock that fell
    // between the sale of the product and the commit.
    stock(c.code, c.existencia);
  }
  const qint64 venta = *cart().activeVentaId();
  // The five lines share one sale: 4 for the two fractions, then 72, 48, 24 and 24 for the boxes,
  // 172 in all, well within 500.
  const auto outcome = commit({}, 500);
  ASSERT_EQ(outcome.result, SaleCommit::Result::committed) << outcome.message.toStdString();
  const auto lines = storedLines(venta);
  // The stored lines come back in the order they were added, so index i matches case i.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].code);
    EXPECT_EQ(existencia(cases[i].code), cases[i].left);
    EXPECT_EQ(lines[i].numfra, cases[i].numfra);  // stored for the back end as it was
  }
}

TEST_F(CheckoutCommit, SameFormEntriesMergeAndCashCarriesTheChange) {
  form("T1", "T");
  const qint64 venta = sale(50);
  // Two entries of one form become one stored row: 30 + 20 = 50.
  const auto outcome = commit({{"T1", "T1", 30}, {"T1", "T1", 20}}, 0);
  ASSERT_EQ(outcome.result, SaleCommit::Result::committed);
  EXPECT_EQ(outcome.imbalance, 0.0);
  const auto rows = payments(venta);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].monto, 50.0);

  const qint64 second = [&] { cart().clearCart(); return sale(50); }();
  // The subtraction need not give exactly 50 in binary; counted in cents it covers the 50.00 of
  // the sale.
  ASSERT_EQ(commit({}, 99.99 - 49.99).result, SaleCommit::Result::committed);  // 50.00 in cash
  ASSERT_EQ(payments(second).size(), 1u);
  // Cash is not an entry, yet it gets its own row, under the form EF.
  EXPECT_EQ(payments(second)[0].formaspago, QStringLiteral("EF"));
}

TEST_F(CheckoutCommit, ASaleIsCommittedOnce) {
  const qint64 venta = sale(10);
  state();
  state().setCash(20);
  auto first = state().finalizarPagoYGuardar();
  // Both calls are made before either task is run to its end, so the second meets a commit still
  // in progress and must add no payment.
  auto second = state().finalizarPagoYGuardar();  // pressed again while the first prints
  testsupport::runTask(std::move(first));
  testsupport::runTask(std::move(second));
  EXPECT_EQ(header(venta)->status, QStringLiteral("C"));
  EXPECT_EQ(payments(venta).size(), 1u);
  // A third attempt, past the page and its processing flag: the commit itself finds no open sale.
  // The total is given because the cart is empty by now.
  EXPECT_EQ(commit({}, 20, {}, 10).result, SaleCommit::Result::noOpenSale);
  EXPECT_EQ(payments(venta).size(), 1u);
}

TEST_F(CheckoutCommit, NothingReopensTheSaleWhileItsTicketPrints) {
  testsupport::FakePrinter printer;
  // Stalled before the commit starts, which keeps the ticket pending while the taps below are
  // made.
  printer.setStalled(true);
  printerAt(printer.destination(), printer.port());
  form("TC", "T");
  formaPago("TC", "T", 10);
  const qint64 venta = sale(50);
  // 20 + 40 covers the sale of 50 with or without the 10 % surcharge of the card, which would make
  // it 55.
  pay({{"TC", "TC", 20}}, 40);
  auto committing = state().finalizarPagoYGuardar();
  // The sale is already closed when the call returns: the commit is done before the first wait,
  // and what remains of the task is the printing.
  ASSERT_EQ(header(venta)->status, QStringLiteral("C"));  // committed; the ticket is on its way

  // Every payment action of the page, as taps while the printer works.
  state().selectPago(0);
  state().chooseForm(QStringLiteral("TC"));
  // No refusal text comes back, though nothing is added either; the count of entries below proves
  // that.
  EXPECT_FALSE(state().addPago(QStringLiteral("TC"), QStringLiteral("1")));
  state().setCash(5);
  state().eliminarPago(0);
  testsupport::runTask(std::move(committing));

  const auto& v = database->ventasp();
  // Counts every sale in the database: a tap that wrote to the emptied cart could have opened a
  // second one.
  EXPECT_EQ(database->select(v).get().size(), 1u) << "no new open sale";
  EXPECT_EQ(storedLines(venta).size(), 1u);
  // One row for the card and one for the cash, as committed.
  EXPECT_EQ(payments(venta).size(), 2u);
  ASSERT_EQ(state().pagos().size(), 1u);
  // The 5 typed during the printing was ignored.
  EXPECT_EQ(state().cash(), 40.0);
  EXPECT_TRUE(cart().carts()->empty());
  // Choosing the card again during the printing must not bring its 10 % into the cart of the next
  // sale.
  EXPECT_EQ(cart().recargoPorcentaje(), 0.0);
}

TEST_F(CheckoutCommit, AFailedWriteLeavesTheSaleOpen) {
  const qint64 venta = sale(10);
  // Makes the stock update fail in the middle of the commit. ABORT undoes just the failing
  // statement, so whatever the commit wrote before it has to be rolled back by its transaction.
  database->rawExecute(QStringLiteral(
      "CREATE TRIGGER no_stock BEFORE UPDATE ON stock BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
  state().setCash(10);
  testsupport::runTask(state().finalizarPagoYGuardar());
  expectUntouched(venta);
  EXPECT_EQ(existencia("P1"), 100);
  EXPECT_FALSE(state().processing());
  EXPECT_EQ(controller.currentPage(), 0);
  ASSERT_FALSE(notices->shown.empty());
  EXPECT_TRUE(notices->shown.back().message.startsWith(QStringLiteral("No se pudo guardar la venta: ")));
}

// Runs on a database file, because one held in memory would not notice a full disk.
class CheckoutCommitOnDisk : public CheckoutCommit {
 protected:
  CheckoutCommitOnDisk() : CheckoutCommit(Storage::file) {}
};

// A disk with no room left: the cashier is told so in words, the sale stays
// open, and with room again the same sale commits.
TEST_F(CheckoutCommitOnDisk, AFullDiskIsToldInWordsAndTheSaleStaysOpen) {
  VX_NEEDS_FULL_DISK();
  const qint64 venta = sale(10);
  state().setCash(10);
  {
    // The disk is full for this block only; leaving it gives the room back for the second attempt.
    testsupport::FullDisk full(1);
    testsupport::runTask(state().finalizarPagoYGuardar());
  }
  expectUntouched(venta);
  EXPECT_EQ(existencia("P1"), 100);
  EXPECT_FALSE(state().processing());
  ASSERT_FALSE(notices->shown.empty());
  // The whole text is compared, so no error text of the database may show up in it.
  EXPECT_EQ(notices->shown.back().message,
            "No se pudo guardar la venta en este equipo. Revise el espacio libre del disco e intente de nuevo.")
      << notices->shown.back().message.toStdString();

  // Pressed again without typing anything: the page kept the cash of 10 from the failed attempt.
  testsupport::runTask(state().finalizarPagoYGuardar());
  EXPECT_EQ(header(venta)->status, QStringLiteral("C"));
  EXPECT_EQ(existencia("P1"), 99);
}

TEST_F(CheckoutCommit, ALineThatCannotBeReadRefusesTheCommitByName) {
  const qint64 venta = sale(10);
  const pos::Product otro = product("P2", 5, 0, 100, 1, false);
  // The second line of the sale, hence "linea 2" in the message expected below.
  ASSERT_TRUE(cart().agregarProductoAlCarrito(otro, pos::Cart::caja(), 1));
  // A price written as bytes by another program: the line is left out of the
  // cart, but the commit would leave its stock untouched, so it refuses.
  database->rawExecute(QStringLiteral("UPDATE ventasp1 SET precio = x'01' WHERE producto = 'P2'"));
  // 20 covers both products, 10 + 5, so a lack of money cannot be what refuses the sale.
  state().setCash(20);
  testsupport::runTask(state().finalizarPagoYGuardar());
  expectUntouched(venta);
  EXPECT_EQ(existencia("P1"), 100);
  ASSERT_FALSE(notices->shown.empty());
  EXPECT_TRUE(notices->shown.back().message.startsWith(
      QStringLiteral("No se pudo guardar la venta: Row of \"ventasp1\" (empresa_id 001, id %1, linea 2) cannot be read")
          .arg(venta)))
      << notices->shown.back().message.toStdString();
}

TEST_F(CheckoutCommit, APrinterFailureKeepsTheSale) {
  // This sandbox may accept any connection: give up on the printer quickly.
  printing::NetworkPrinter::setTimeouts({.connect = std::chrono::milliseconds(500), .write = std::chrono::milliseconds(500),
                                         .settle = std::chrono::milliseconds(20), .close = std::chrono::milliseconds(100)});
  // The timeouts are shared by the whole program. The destructor puts the defaults back even when
  // a failed assert leaves the test early.
  struct Restore {
    ~Restore() { printing::NetworkPrinter::setTimeouts({}); }
  } restore;
  printerAt(QStringLiteral("tcp://127.0.0.1:%1").arg(testsupport::FakePrinter::closedPort()),
            testsupport::FakePrinter::closedPort());
  const qint64 venta = sale(10);
  controller.nextPage();
  state().setCash(10);
  testsupport::runTask(state().finalizarPagoYGuardar());
  // The sale is closed before the printing starts, so a printer failure shows as a notice and
  // takes nothing back.
  EXPECT_EQ(header(venta)->status, QStringLiteral("C"));
  EXPECT_EQ(payments(venta).size(), 1u);
  ASSERT_FALSE(notices->shown.empty());
  EXPECT_TRUE(notices->shown.back().message.startsWith(QStringLiteral("Error al imprimir: ")))
      << notices->shown.back().message.toStdString();
  EXPECT_EQ(controller.currentPage(), 2);
}

TEST_F(CheckoutCommit, APrinterThatNeverAnswersEndsInItsFailureAndTheConfirmation) {
  // Declared first, so the channel stays silent for as long as the commit runs.
  printingtest::SilentChannel printers(printing::WindowsPrinterService::kChannel);
  printerAt(QStringLiteral("printer://Caja"), 0);
  const qint64 venta = sale(10);
  controller.nextPage();
  state().setCash(10);
  QStringList noticesAtConfirmation;
  // Copies the notices at the moment page 2 is requested. Read after the task, they would show
  // that the failure was told, but not that it was told before the confirmation.
  QObject::connect(&controller, &pos::CheckOutController::pageRequested, [&](int page) {
    if (page == 2) noticesAtConfirmation = noticeTexts();
  });
  testsupport::runTask(state().finalizarPagoYGuardar());
  EXPECT_EQ(header(venta)->status, QStringLiteral("C"));
  EXPECT_EQ(payments(venta).size(), 1u);
  // The printer was asked and never answered; its failure shows, then the
  // confirmation page follows.
  EXPECT_EQ(printers.methods(), std::vector<std::string>{"isPrinterOffline"});
  EXPECT_EQ(noticesAtConfirmation, QStringList{"Error al imprimir: " + printingtest::windowsPrinterOffline("Caja")});
  EXPECT_EQ(controller.currentPage(), 2);
  EXPECT_TRUE(state().processing());
}

// The cashier pays before the page view has reported the payment page (it
// was still sliding in): the committed sale still ends on the confirmation.
TEST_F(CheckoutCommit, APaymentMadeWhileThePaymentPageSlidesInEndsOnTheConfirmation) {
  const qint64 venta = sale(10);
  // Unlike the tests above, nextPage is not called, so the controller goes from page 0 straight to
  // 2.
  ASSERT_EQ(controller.currentPage(), 0);
  state().setCash(10);
  testsupport::runTask(state().finalizarPagoYGuardar());
  EXPECT_EQ(header(venta)->status, QStringLiteral("C"));
  EXPECT_EQ(controller.currentPage(), 2);
}

TEST_F(CheckoutCommit, NoOpenSaleIsNotReportedAsSold) {
  // No sale was opened, so the cash has nothing to pay.
  state().setCash(10);
  testsupport::runTask(state().finalizarPagoYGuardar());
  ASSERT_FALSE(notices->shown.empty());
  EXPECT_EQ(notices->shown.back().message, QStringLiteral("No se encontró la venta activa para finalizar"));
  EXPECT_EQ(notices->shown.back().durationMs, 4000);
  // The page stays where it was and the button is free again, as nothing was sold.
  EXPECT_EQ(controller.currentPage(), 0);
  EXPECT_FALSE(state().processing());
}

}  // namespace
