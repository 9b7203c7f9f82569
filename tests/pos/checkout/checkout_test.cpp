// The checkout's pages: customer cards and search, the new customer, the
// wizard's pages and the payment entry.
#include "pos/checkout/customer_book.h"
#include "pos/checkout/payment_check.h"
#include "pos/checkout/shipping_address.h"

#include "pos/money.h"

#include "checkout_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using pos::PaymentCheck;
using pos::ShippingAddress;

class Checkout : public checkouttest::CheckoutTest {};

TEST_F(Checkout, CardsOfTheThreeBuilders) {
  const QVariantMap row{{"nombreComercial", "Sol"}, {"nombreRazonsocial", "Sol S.A."}, {"direccion", "Av. 1"},
                        {"idt", "0901"}, {"email", "a@b.ec"}, {"cupo", 500.0}, {"consumo", "120.5"}};
  struct Case {
    const char* name;
    ShippingAddress card;
    const char* trade;
    const char* legal;
    const char* address;
    const char* first;
    const char* second;
    double limit, available;
  };
  const Case cases[] = {
      {"final consumer", ShippingAddress::shipping().front(), "Sin datos", "Consumidor final", "S/N",
       "+000-0000-000000", "", 0, 0},
      {"search row", ShippingAddress::fromSearchRow(row), "Sol", "Sol S.A.", "Av. 1", "0901", "a@b.ec", 500, 379.5},
      {"new customer", ShippingAddress::fromNewCustomer(row), "Sol", "Sol S.A.", "Av. 1", "a@b.ec", "0901", 500, 379.5},
      {"missing values", ShippingAddress::fromSearchRow({{"cupo", "mucho"}}), "", "", "", "", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.card.tradeName, QString::fromUtf8(c.trade));
    EXPECT_EQ(c.card.legalName, QString::fromUtf8(c.legal));
    EXPECT_EQ(c.card.address, QString::fromUtf8(c.address));
    EXPECT_EQ(c.card.firstLine, QString::fromUtf8(c.first));
    EXPECT_EQ(c.card.secondLine, QString::fromUtf8(c.second));
    EXPECT_EQ(c.card.creditLimit, c.limit);
    EXPECT_EQ(c.card.creditAvailable, c.available);
    EXPECT_TRUE(c.card.selected);
  }
}

TEST_F(Checkout, WizardPagesAndTabs) {
  EXPECT_EQ(controller.currentPage(), 0);
  ASSERT_EQ(controller.tabs().size(), 3u);
  EXPECT_EQ(controller.tabs()[2].name, QStringLiteral("Confirmación"));
  EXPECT_EQ(controller.selectedAddress()->legalName, QStringLiteral("Consumidor final"));
  controller.nextPage();
  EXPECT_EQ(controller.currentPage(), 1);
  // The confirmation follows a commit only, neither "next" nor its tab open it before.
  controller.nextPage();
  controller.onPageChanged(2, true);
  EXPECT_EQ(controller.currentPage(), 1);
  controller.markSaleCommitted();
  controller.nextPage();
  controller.nextPage();  // the last page stays
  EXPECT_EQ(controller.currentPage(), 2);
  controller.onPageChanged(0, true);
  EXPECT_EQ(controller.currentPage(), 0);
  controller.onPageChanged(2, true);
  EXPECT_EQ(controller.currentPage(), 2);
  auto cartPage = navigator->push(new QWidget, QStringLiteral("cart"));
  auto checkoutPage = navigator->push(new QWidget, QStringLiteral("check_out"));
  controller.goBack();
  EXPECT_EQ(navigator->history.last(), QStringLiteral("pop"));
  EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("cart"));
}

TEST_F(Checkout, CustomerSearchAndChoice) {
  for (int i = 0; i < 7; ++i) cliente(QByteArray("09") .append(QByteArray::number(i)).constData(), "Abarrotes Luz");
  cliente("1700", "Ferretería Ab", 0, 0, "", "002");  // another company
  cliente("0555", "Zapatos");
  struct Case {
    const char* text;
    size_t found;
  };
  for (const Case c : {Case{"a", 0}, Case{"  b ", 0}, Case{"ab", 5}, Case{"zapa", 1}, Case{"055", 1}, Case{"xyz", 0}}) {
    SCOPED_TRACE(c.text);
    state().onSearchClienteChanged(QString::fromLatin1(c.text));
    EXPECT_EQ(state().searchResults().size(), c.found);
    EXPECT_FALSE(state().searching());
  }
  state().onSearchClienteChanged(QStringLiteral("zapa"));
  state().pickSearchRow(0);
  EXPECT_EQ(state().selectedCliente()->value("idt").toString(), QStringLiteral("0555"));
  ASSERT_EQ(controller.addresses().size(), 1u);  // the final consumer is gone
  EXPECT_EQ(controller.selectedAddress()->legalName, QStringLiteral("Zapatos"));
  EXPECT_TRUE(state().searchResults().empty());
  state().pickCard(0);  // the card stays chosen, the sale is a final-consumer sale again
  EXPECT_FALSE(state().selectedCliente());
  EXPECT_EQ(controller.selectedAddress()->legalName, QStringLiteral("Zapatos"));
}

TEST_F(Checkout, NewCustomerIsWrittenPendingAndChosen) {
  state().acceptNewCustomer({{"nombreRazonsocial", "Sin idt"}});  // nothing without an identification
  EXPECT_FALSE(state().selectedCliente());
  const QVariantMap map{{"empresaId", "001"}, {"idt", "0102030405"}, {"tipoiden", "C"}, {"nombreRazonsocial", "LUIS VERA"},
                        {"nombreComercial", "LUIS VERA"}, {"direccion", "CALLE 5"}, {"email", "l@v.ec"},
                        {"tipoPrecio", "01"}, {"estado", "P"}, {"cupo", "abc"}};
  state().acceptNewCustomer(map);
  const auto stored = storedCliente("0102030405");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->estado, QStringLiteral("P"));
  EXPECT_EQ(stored->nombreRazonsocial, QStringLiteral("LUIS VERA"));
  EXPECT_EQ(stored->cliente, QString());
  EXPECT_EQ(stored->cupo, 0.0);
  EXPECT_EQ(stored->ctamayorcliente, QString());
  EXPECT_EQ(state().selectedCliente()->value("idt").toString(), QStringLiteral("0102030405"));
  EXPECT_EQ(controller.selectedAddress()->secondLine, QStringLiteral("0102030405"));
  // Its card alone is listed, and it is the one marked.
  ASSERT_EQ(controller.addresses().size(), 1u);
  EXPECT_EQ(controller.addresses()[0].legalName, QStringLiteral("LUIS VERA"));
  EXPECT_TRUE(controller.selectedAddress()->sameCardAs(controller.addresses()[0]));

  // A customer that cannot be stored is not chosen.
  database->rawExecute(QStringLiteral(
      "CREATE TRIGGER no_clientes BEFORE INSERT ON clientes BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
  state().pickCard(0);
  QVariantMap other = map;
  other.insert("idt", "0999999999");
  state().acceptNewCustomer(other);
  EXPECT_FALSE(state().selectedCliente());
  EXPECT_FALSE(storedCliente("0999999999"));
  EXPECT_TRUE(notices->shown.back().message.startsWith(QStringLiteral("No se pudo guardar el cliente: ")));
}

TEST_F(Checkout, PaymentValidity) {
  struct Case {
    double total;
    std::vector<pos::PaymentEntry> pagos;
    double cash;
    bool valid;
    const char* message;
  };
  const Case cases[] = {
      {100, {}, 100, true, ""},
      {100, {}, 99.99, true, ""},
      {100, {}, 99.98, false, "El valor en efectivo no puede ser menor al total a pagar."},
      {100, {{"T", "", 60}}, 30, false, "Falta cubrir $40.00 del total de la venta."},
      {100, {{"T", "", 60}, {"T", "", 40.01}}, 0, true, ""},
      {100, {{"T", "", 100.02}}, 0, false, "La suma de las formas de pago no puede superar el total del carrito."},
  };
  for (const Case& c : cases) {
    const PaymentCheck check = PaymentCheck::evaluate(c.total, c.pagos, c.cash);
    EXPECT_EQ(check.valid, c.valid) << c.message;
    EXPECT_EQ(check.message, QString::fromUtf8(c.message));
  }
}

// One cent of difference is allowed the same way whatever the total: cash a
// cent short, or entries a cent over, pass; two cents never do.
TEST_F(Checkout, OneCentOfDifferenceIsAllowedForEveryTotal) {
  const auto amount = [](int cents) { return cents / 100.0; };  // as read from a text with two decimals
  QStringList wrong;
  for (int c = 2; c <= 100000; ++c) {
    const double total = amount(c);
    const bool right = PaymentCheck::evaluate(total, {}, amount(c - 1)).valid &&
                       !PaymentCheck::evaluate(total, {}, amount(c - 2)).valid &&
                       PaymentCheck::evaluate(total, {{"T", "", amount(c + 1)}}, 0).valid &&
                       !PaymentCheck::evaluate(total, {{"T", "", amount(c + 2)}}, 0).valid &&
                       PaymentCheck::evaluate(total, {{"T", "", amount(c - 3)}}, amount(2)).valid;
    if (!right) wrong << pos::Money::toStringAsFixed(total, 2);
  }
  EXPECT_TRUE(wrong.isEmpty()) << "wrong at " << wrong.mid(0, 10).join(QStringLiteral(", ")).toStdString() << " ...";
}

// An amount typed with a third decimal is taken in cents as it is added: its
// "Valor", the pending amount, the page's check and the stored rows all see
// the same amount, and the last entry cannot go past the total.
TEST_F(Checkout, AnEntryIsTakenInCentsWhenAdded) {
  form("TC", "T");
  const qint64 venta = sale(100);
  const QString refused = QStringLiteral("El valor debe ser mayor a cero y no mayor al saldo pendiente ($33.32).");
  const struct Step {
    const char* typed;
    std::optional<QString> refusal;
  } steps[] = {
      {"33.335", std::nullopt}, {"33.335", std::nullopt},
      {"33.335", refused},      // 33.34 of 33.32 left
      {"0.004", refused},       // no cent at all
      {"33.32", std::nullopt},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    EXPECT_EQ(state().addPago(QStringLiteral("TC"), QString::fromLatin1(step.typed)), step.refusal);
  }
  ASSERT_EQ(state().pagos().size(), 3u);
  EXPECT_EQ(state().pagos()[0].valor, 33.34);
  EXPECT_TRUE(state().canPay());
  testsupport::runTask(state().finalizarPagoYGuardar());
  EXPECT_EQ(header(venta)->status, QStringLiteral("C"));
  EXPECT_EQ(header(venta)->cambio, 0.0);
  expectPayments(venta, {{"TC", 100.0}});
}

// Ten entries of 9.9949 are ten of 9.99: with 0.05 in cash the sale is still
// short, on the page and at the commit, and nothing is stored.
TEST_F(Checkout, EntriesInCentsLeaveNoShortSaleToCommit) {
  form("TC", "T");
  const qint64 venta = sale(100);
  for (int i = 0; i < 10; ++i) ASSERT_FALSE(state().addPago(QStringLiteral("TC"), QStringLiteral("9.9949")));
  state().setCash(0.05);
  EXPECT_FALSE(state().canPay());
  EXPECT_EQ(state().check().message, QStringLiteral("Falta cubrir $0.10 del total de la venta."));
  testsupport::runTask(state().finalizarPagoYGuardar());  // as if pressed all the same
  EXPECT_EQ(notices->shown.back().message,
            QStringLiteral("Los pagos registrados ($99.95) no cubren el total de la venta ($100.00)."));
  EXPECT_EQ(header(venta)->status, QStringLiteral("A"));
  EXPECT_TRUE(payments(venta).empty());

  state().setCash(0.10);  // now the rest exactly
  EXPECT_TRUE(state().canPay());
  EXPECT_EQ(state().change(), 0.0);
}

// Cash typed before an entry that covers the rest exactly: no change is due,
// and "Cambio" stays empty.
TEST_F(Checkout, CashCoveringTheRestExactlyLeavesNoChange) {
  form("TC", "T");
  sale(1);
  state().setCash(0.10);
  ASSERT_FALSE(state().addPago(QStringLiteral("TC"), QStringLiteral("0.90")));
  EXPECT_TRUE(state().canPay());
  EXPECT_EQ(state().change(), 0.0);
}

TEST_F(Checkout, AddingRemovingAndTappingEntries) {
  form("TC", "T");
  formaPago("TC", "T", 10);  // 10 % surcharge on card
  form("EF", "E");
  sale(100);
  EXPECT_EQ(state().total(), 100.0);
  state().setCash(30);
  EXPECT_EQ(state().pending(), 70.0);
  struct Case {
    const char* amount;
    bool added;
  };
  // Refused above the pending amount by more than a cent, and at zero.
  for (const Case c : {Case{"70.02", false}, Case{"0", false}, Case{"x", false}}) {
    EXPECT_EQ(state().addPago(QStringLiteral("EF"), QString::fromLatin1(c.amount)),
              QStringLiteral("El valor debe ser mayor a cero y no mayor al saldo pendiente ($70.00)."));
  }
  EXPECT_FALSE(state().addPago(std::nullopt, QStringLiteral("10")));  // no form: stays open, nothing added
  EXPECT_TRUE(state().pagos().empty());

  state().chooseForm(QStringLiteral("TC"));  // the surcharge applies at once
  EXPECT_EQ(state().total(), 110.0);
  EXPECT_FALSE(state().addPago(QStringLiteral("TC"), QStringLiteral("40")));
  EXPECT_FALSE(state().addPago(QStringLiteral("TC"), QStringLiteral("20")));
  ASSERT_EQ(state().pagos().size(), 2u);

  state().selectPago(0);  // clears the cash and says so
  EXPECT_EQ(state().cash(), 0.0);
  EXPECT_EQ(state().selectedPago(), 0);
  EXPECT_EQ(notices->shown.back().message,
            QStringLiteral("Se recalculó el recargo: vuelva a ingresar el valor en efectivo ($30.00)."));

  state().eliminarPago(0);  // another TC entry keeps the surcharge
  EXPECT_EQ(state().total(), 110.0);
  state().eliminarPago(0);  // the last one clears it
  EXPECT_EQ(state().total(), 100.0);
}

TEST_F(Checkout, ADatabaseErrorKeepsTheSaleAsItWas) {
  form("TC", "T");
  formaPago("TC", "T", 10);
  form("EF", "E");
  const qint64 venta = sale(100);
  state().chooseForm(QStringLiteral("TC"));
  ASSERT_FALSE(state().addPago(QStringLiteral("TC"), QStringLiteral("50")));
  ASSERT_EQ(state().total(), 110.0);
  database->rawExecute(QStringLiteral(
      "CREATE TRIGGER no_lines BEFORE UPDATE ON ventasp1 BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));

  // Removing the last card entry would take the surcharge off: refused, the entry stays.
  state().eliminarPago(0);
  ASSERT_EQ(state().pagos().size(), 1u);
  EXPECT_TRUE(notices->shown.back().message.startsWith(QStringLiteral("No se pudo eliminar el pago: ")));
  // Choosing cash in the dialog would do the same.
  EXPECT_FALSE(state().chooseForm(QStringLiteral("EF")));
  EXPECT_TRUE(notices->shown.back().message.startsWith(QStringLiteral("No se pudo aplicar la forma de pago: ")));

  EXPECT_EQ(cart().recargoPorcentaje(), 10.0);
  EXPECT_EQ(state().total(), 110.0);
  EXPECT_DOUBLE_EQ(storedLines(venta)[0].precio, 110.0);
  EXPECT_EQ(header(venta)->neto, 110.0);
}

// The surcharge is stored, then the reload of the total fails: the change is
// rolled back with the reload, so the page, the cart and the stored sale
// still agree on one total (the dialog's form, the entries, the validity).
TEST_F(Checkout, AFailedReloadAfterASurchargeTakesTheSurchargeBack) {
  form("TC", "T");
  formaPago("TC", "T", 10);
  form("EF", "E");
  const qint64 venta = sale(100);
  ASSERT_EQ(state().total(), 100.0);
  // From here a repriced line leaves the product's stock unreadable: the
  // surcharge is written, the reload of the sale that follows fails.
  const QString failingReload = QStringLiteral(
      "CREATE TRIGGER unreadable_stock AFTER UPDATE OF precio ON ventasp1 WHEN NEW.precio <> OLD.precio BEGIN "
      "UPDATE stock SET existencia = x'01' WHERE producto = NEW.producto; END");
  const auto agree = [&](double total, double recargo) {
    EXPECT_EQ(state().total(), total);
    EXPECT_EQ(cart().recargoPorcentaje(), recargo);
    const auto lines = storedLines(venta);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].precio, total);
    EXPECT_EQ(header(venta)->neto, total);
    EXPECT_EQ(existencia("P1"), 100.0);
  };

  database->rawExecute(failingReload);
  EXPECT_FALSE(state().chooseForm(QStringLiteral("TC")));  // the dialog keeps no form
  EXPECT_TRUE(notices->shown.back().message.startsWith(QStringLiteral("No se pudo aplicar la forma de pago: ")));
  agree(100.0, 0.0);

  database->rawExecute(QStringLiteral("DROP TRIGGER unreadable_stock"));
  ASSERT_TRUE(state().chooseForm(QStringLiteral("TC")));
  ASSERT_FALSE(state().addPago(QStringLiteral("TC"), QStringLiteral("50")));
  ASSERT_FALSE(state().addPago(QStringLiteral("EF"), QStringLiteral("10")));
  agree(110.0, 10.0);

  database->rawExecute(failingReload);
  state().eliminarPago(0);  // the last card entry: its surcharge would go
  EXPECT_TRUE(notices->shown.back().message.startsWith(QStringLiteral("No se pudo eliminar el pago: ")));
  ASSERT_EQ(state().pagos().size(), 2u);
  agree(110.0, 10.0);
  state().selectPago(1);  // cash has no surcharge: choosing it would take the card's off
  EXPECT_FALSE(state().selectedPago());
  agree(110.0, 10.0);
  EXPECT_EQ(state().check().message, QStringLiteral("Falta cubrir $50.00 del total de la venta."));
}

// Amounts far beyond any till, or no number at all, are refused where they
// are typed, with the one bound's notice; the cash keeps what it had.
TEST_F(Checkout, TypedAmountsBeyondTheBoundAreRefused) {
  form("TC", "T");
  const qint64 venta = sale(100);
  const QString refusal = QStringLiteral("El valor debe ser un número no mayor a $999,999,999.99.");
  for (const char* typed : {"12345678901234567890", "1e15", "1e308", "1e400", "-1e400", "inf", "nan",
                            "1000000000", "999999999.995"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(state().addPago(QStringLiteral("TC"), QString::fromLatin1(typed)), refusal);
  }
  EXPECT_TRUE(state().pagos().empty());
  for (double cash : {1e19, 1e15, 1e308, std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN(), 1e9}) {
    EXPECT_FALSE(state().setCash(cash)) << cash;
    EXPECT_EQ(state().cash(), 0.0);
  }
  EXPECT_FALSE(state().addPago(QStringLiteral("TC"), QStringLiteral("99.99")));
  EXPECT_TRUE(state().setCash(999999999.99));  // the largest cash there is
  testsupport::runTask(state().finalizarPagoYGuardar());
  EXPECT_EQ(header(venta)->status, QStringLiteral("C"));
  EXPECT_EQ(header(venta)->cambio, 999999999.98);
  EXPECT_EQ(cart().repararFormasPagoVenta(venta), 0.0);
}

}  // namespace
