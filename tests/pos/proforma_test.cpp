// The quote screen's lines and its printing.
#include "pos/proforma_controller.h"
#include "pos/proforma_screen.h"
#include "pos/proforma_ticket.h"
#include "pos/saved_carts.h"

#include "pos/cart_controller.h"

#include "pos_fixture.h"
#include "printing/fake_channels.h"
#include "support/fake_printer.h"
#include "support/run_task.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using pos::Cart;
using pos::CartController;
using pos::ProformaController;

// Follows a quote from the cart to paper. quote() fills the shared CartController, saves it as a
// quote and returns the number that the controller, the screen and the ticket printer then load it
// by. Printing is a coroutine handed to imprimir(), so one test scripts its answers and the last
// two pass the real printProformaTicket against a fake printer and a channel that never answers.
// Results are read from the fixture's notices, where a progress message comes before the outcome.
class ProformaTest : public postest::PosTest {
 protected:
  qint64 quote(const char* notas) {
    CartController& cart = CartController::instance();
    cart.agregarProductoAlCarrito(product("A", 1.5), Cart::caja(), 2);
    cart.agregarProductoAlCarrito(product("B", 24, 0, 100, 12), Cart::fraccion(), 3);
    cart.agregarProductoAlCarrito(product("GONE", 3, 0, 100, 1, false), Cart::fraccion(), 1);
    const qint64 id = pos::SavedCarts::guardar(cart, true, QString::fromLatin1(notas));
    // The product goes after the save, so the quote keeps a line whose catalogue row no longer
    // exists. Deleting it earlier would not test that fallback.
    database->rawExecute("DELETE FROM productos WHERE producto = 'GONE'");
    return id;
  }
};

TEST_F(ProformaTest, LinesInOrderWithTheirProductsAndTheNote) {
  const qint64 id = quote("");
  // Another company's quote of the same number is not part of this one.
  db::CarttempCompanion other = db::CarttempCompanion::insert({.empresaId = "002", .id = id, .linea = 1, .cliente = "",
                                                               .idLogin = "x", .caja = "001", .producto = "Z",
                                                               .updatedAt = postest::kWhen});
  database->insert(database->carttemp(), other);
  ProformaController controller(*database, id);
  controller.cargarProforma();
  const auto& l = controller.lineas();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].descripcion, QStringLiteral("Producto A"));
  EXPECT_EQ(l[0].cantidad, 2);
  EXPECT_EQ(l[0].precio, 1.5);
  EXPECT_TRUE(l[0].iva);
  EXPECT_FALSE(l[0].fraccion);
  EXPECT_TRUE(l[1].fraccion);
  EXPECT_EQ(l[1].factor, 12);
  // The price is per fraction: a package at 24 with factor 12 gives 24 / 12 = 2.
  EXPECT_EQ(l[1].precio, 2);
  EXPECT_EQ(l[2].descripcion, QStringLiteral("GONE"));  // product gone: its code, no tax, factor 1
  EXPECT_FALSE(l[2].iva);
  EXPECT_EQ(l[2].factor, 1);
  // The note is an optional holding an empty text here, because the quote was saved with an empty
  // note. The unknown quote below has no note at all.
  EXPECT_EQ(controller.notas(), QString());

  ProformaController none(*database, 99);
  none.cargarProforma();
  EXPECT_TRUE(none.lineas().empty());
  EXPECT_FALSE(none.notas());
}

TEST_F(ProformaTest, ScreenShowsTheQuoteAndPrintsThroughTheHook) {
  const qint64 id = quote("entregar lunes");
  qint64 printed = 0;
  // Three scripted results: success, failure with a message and failure without one. The fourth
  // call finds next equal to the size and throws, which covers the exception path.
  std::vector<QVariantMap> answers = {{{"ok", true}}, {{"ok", false}, {"message", "sin papel"}}, {{"ok", false}}};
  size_t next = 0;
  pos::ProformaScreen screen(id, [&](db::AppDatabase&, qint64 proformaId) -> QCoro::Task<QVariantMap> {
    printed = proformaId;
    if (next == answers.size()) throw std::runtime_error("puerto cerrado");
    co_return answers[next++];
  });
  // Collects the label texts anew on each call and joins them, so a check can look for a fragment
  // without knowing which label holds it.
  auto texts = [&] {
    QStringList all;
    for (auto* label : screen.findChildren<QLabel*>()) all << label->text();
    return all.join(QLatin1Char('|'));
  };
  // Quantities show one decimal and prices two.
  EXPECT_TRUE(texts().contains(QStringLiteral("Cantidad: 2.0  Precio: 1.50")));
  EXPECT_TRUE(texts().contains(QStringLiteral("Fracción (factor: 12.0)")));
  EXPECT_TRUE(texts().contains(QStringLiteral("Notas: entregar lunes")));
  auto* print = screen.findChild<QToolButton*>(QStringLiteral("proformaPrint"));
  // Stops the test here if the button is missing, since the next line dereferences it.
  ASSERT_TRUE(print);
  EXPECT_FALSE(print->accessibleName().isEmpty());

  const QStringList expected = {"Ticket impreso correctamente", "Error al imprimir: sin papel",
                                "Error al imprimir: desconocido", "Excepción imprimiendo ticket: puerto cerrado"};
  for (const QString& outcome : expected) {
    // Notices are cleared on each pass, so the count of two below means one progress message and
    // one outcome for this attempt alone.
    notices->shown.clear();
    testsupport::runTask(screen.controller().imprimir([&](db::AppDatabase& d, qint64 p) -> QCoro::Task<QVariantMap> {
      printed = p;
      // Thrown inside the coroutine, so it surfaces when the task is awaited. imprimir() must turn
      // it into a notice rather than let it reach runTask.
      if (next == answers.size()) throw std::runtime_error("puerto cerrado");
      co_return answers[next++];
    }));
    ASSERT_EQ(notices->shown.size(), 2u) << outcome.toStdString();
    EXPECT_EQ(notices->shown[0].message, QStringLiteral("Imprimiendo..."));
    EXPECT_EQ(notices->shown[1].message, outcome);
  }
  EXPECT_EQ(printed, id);
}

TEST_F(ProformaTest, QuotesPrintOnTheCompanysPrinter) {
  const qint64 id = quote("entregar lunes");
  testsupport::FakePrinter printer;
  // The destination and port come from the running fake, so the printer has to be created before
  // this row is stored.
  db::Parametro params{.empresa = "001", .destination = printer.destination(), .port = printer.port(),
                       .paper = "mm80", .templatePath = "proforma.txt", .templateIsAsset = true,
                       .updatedSync = QDateTime::currentDateTime(), .updatedAt = QDateTime::currentDateTime()};
  database->insert(database->parametros(), params.toCompanion());

  const QVariantMap result = testsupport::runTask(pos::printProformaTicket(*database, id));
  EXPECT_TRUE(result.value("ok").toBool()) << result.value("message").toString().toStdString();
  // Waits for the job before indexing the list, as at(0) on an empty list is not allowed.
  ASSERT_TRUE(printer.waitForJobs(1));
  EXPECT_TRUE(printer.jobs().at(0).contains("entregar lunes")) << printer.jobs().at(0).toStdString();
}

TEST_F(ProformaTest, AQuoteOnAPrinterThatNeverAnswersEndsInItsFailure) {
  const qint64 id = quote("");
  // Has to be in place before imprimir() runs, so that the calls for this printer land on it and
  // are recorded.
  printingtest::SilentChannel printers(printing::WindowsPrinterService::kChannel);
  db::Parametro params{.empresa = "001", .destination = "printer://Caja", .port = 0, .paper = "mm80",
                       .templatePath = "proforma.txt", .templateIsAsset = true,
                       .updatedSync = QDateTime::currentDateTime(), .updatedAt = QDateTime::currentDateTime()};
  database->insert(database->parametros(), params.toCompanion());
  ProformaController controller(*database, id);
  testsupport::runTask(controller.imprimir(pos::printProformaTicket));
  // The offline query is the one call made: when it gets no answer the ticket is not sent on.
  EXPECT_EQ(printers.methods(), std::vector<std::string>{"isPrinterOffline"});
  ASSERT_EQ(notices->shown.size(), 2u);
  EXPECT_EQ(notices->shown[0].message, QStringLiteral("Imprimiendo..."));
  // The unanswered query ends as an ordinary failed result, with the same prefix as a printer that
  // reports an error.
  EXPECT_EQ(notices->shown[1].message, "Error al imprimir: " + printingtest::windowsPrinterOffline("Caja"));
}

}  // namespace
