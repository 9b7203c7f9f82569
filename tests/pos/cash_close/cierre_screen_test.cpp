// The cash-close screen and the cash breakdown, offscreen, over the fake back end.
#include "cash_close_fixture.h"

#include "pos/cash_close/close_ticket.h"

#include "backend/http_client_provider.h"
#include "platform/key_value_store.h"
#include "platform/program_quit.h"
#include "platform/service_locator.h"
#include "pos/cash_close/cierre_screen.h"
#include "pos/cash_close/unanswered_closes.h"
#include "pos/cash_close/desglose_dialog.h"
#include "support/recording_fakes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace cashclosetest {
namespace {

using pos::CierreScreen;
using pos::DesgloseDialog;

// Builds the dialog's body, lets the test work on it, then answers.
class ScriptedPrompter : public platform::Prompter {
 public:
  // The body is built but never shown: the script works on its fields directly, and its number
  // goes back to the code that asked as the user's answer. The body lives in this coroutine, so
  // the dialog pointer is good only while the script runs.
  QCoro::Task<int> ask(platform::Dialog dialog) override {
    std::unique_ptr<QWidget> body(dialog.body ? dialog.body() : nullptr);
    // The cast gives null for a dialog without a body or with a body of another class, so a script
    // that expects the breakdown checks its pointer first.
    co_return script(qobject_cast<DesgloseDialog*>(body.get()));
  }
  // Until a test sets its own script, a prompt is answered as dismissed.
  std::function<int(DesgloseDialog*)> script = [](DesgloseDialog*) { return -1; };
};

// Runs the real screen against recording notices and a recording navigator, with the prompts
// scripted. The fakes go into the service locator in SetUp, before open() builds a screen.
class CashCloseScreen : public CashCloseTest {
 protected:
  void SetUp() override {
    CashCloseTest::SetUp();
    auto& locator = platform::ServiceLocator::instance();
    locator.put<db::AppDatabase>(database, {.permanent = true});
    locator.put<platform::Notices>(notices, {.permanent = true});
    locator.put<platform::Navigator>(navigator, {.permanent = true});
    locator.put<platform::Prompter>(prompter, {.permanent = true});
    // The screen's own controller prints nothing here; the printing is tested with the controller.
    CierreController::setDefaultTicketPrinter([](db::AppDatabase&, Json, Json) -> QCoro::Task<void> { co_return; });
  }
  void TearDown() override {
    // The default printer is a static setting that outlives the test, so the real one is put back
    // for the tests that run later in the same process.
    CierreController::setDefaultTicketPrinter(pos::printCloseTicket);
    CashCloseTest::TearDown();
  }

  // Opens the screen over a first page and waits for its load.
  CierreScreen* open() {
    // Only the first call pushes the page underneath. A test that opens the screen again after
    // leaving it keeps one "home" below, which popUntil and the route checks rely on.
    if (navigator->depth() == 0) navigator->push(new QWidget(), "home");
    // Counted before the push, because the fake's log also holds earlier loads. The wait needs
    // both conditions: isLoading() alone could be false before the load starts, and a request
    // alone says nothing of its answer having been taken in.
    const std::size_t before = requests();
    auto* screen = new CierreScreen();
    navigator->push(screen, "cierre");
    EXPECT_TRUE(testsupport::waitUntil([&] { return requests() > before && !screen->controller().isLoading(); }));
    return screen;
  }
  std::size_t requests() const { return fake.requestsTo("/Cxcp25/getDatosCierre").size(); }
  template <class T>
  static T* child(QWidget* screen, const char* name) {
    // A function that returns a value cannot use ASSERT_TRUE, so a missing widget is recorded as a
    // failure under its name and null is returned.
    T* found = screen->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
  }
  static QString text(QWidget* screen, const char* name) { return child<QLabel>(screen, name)->text(); }

  std::shared_ptr<testsupport::RecordingNotices> notices = std::make_shared<testsupport::RecordingNotices>();
  std::shared_ptr<testsupport::RecordingNavigator> navigator = std::make_shared<testsupport::RecordingNavigator>();
  std::shared_ptr<ScriptedPrompter> prompter = std::make_shared<ScriptedPrompter>();
};

TEST_F(CashCloseScreen, ShowsWhatTheCloseCoversAndThePaymentForms) {
  struct Case {
    const char* what;
    Json rows;
    QStringList lines;
  };
  // The second row has only a code: its description shows as empty, which leaves the leading space
  // in " (TC)", and its count and amount show as 0. The third case has no rows at all and shows
  // one sentence without the heading.
  const std::vector<Case> cases = {
      {"a row", {{{"codigo", "EF"}, {"descripcion", "Efectivo"}, {"cantidad", 3}, {"monto", 40.3}}},
       {"Formas de pago", "Efectivo (EF)", "Cantidad: 3  -  Monto: $40.3"}},
      {"missing values", {{{"codigo", "TC"}}}, {"Formas de pago", " (TC)", "Cantidad: 0  -  Monto: $0"}},
      {"no rows", Json::array(), {"No hay formas de pago registradas."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before open(), since the screen reads the payment forms as it loads.
    fake.answer("GET", "/Cxcp25/CargaGridCierre", Reply::json({{"registros", c.rows}}));
    CierreScreen* screen = open();
    EXPECT_EQ(text(screen, "cierreTotalCmptes"), "Total comprobantes: 3");
    EXPECT_EQ(text(screen, "cierreDesde"), "Desde: F-10");
    EXPECT_EQ(text(screen, "cierreHasta"), "Hasta: F-12");
    EXPECT_EQ(text(screen, "cierrePeriodo"), "Periodo: 2026-03");
    QStringList shown;
    QWidget* formas = child<QWidget>(screen, "cierreFormasPago");
    // With no rows the widget of this name is itself the label. findChildren() looks only below a
    // widget and would miss it, so its own text is taken first.
    if (auto* single = qobject_cast<QLabel*>(formas)) shown << single->text();
    for (QLabel* label : formas->findChildren<QLabel*>()) shown << label->text();
    EXPECT_EQ(shown, c.lines);
    // Each case needs a fresh screen and controller. A screen takes over a controller that is
    // still registered, so the next case waits until this one is gone from the locator.
    navigator->popUntil("home");
    // The screen's controller goes with the screen.
    EXPECT_TRUE(testsupport::waitUntil([] { return !platform::ServiceLocator::instance().isRegistered<CierreController>(); }));
  }
}

TEST_F(CashCloseScreen, FieldsShowTheRegisteredControllersAmountsAndWriteThemBack) {
  // Registered before the screen is built, so that the screen must take this controller and its
  // amounts instead of making its own.
  auto registered = std::make_shared<CierreController>(platform::ProviderContainer::root().read(backend::apiServiceProvider),
                                                       *database);
  registered->setTxtProveedor(12.5);
  registered->setVlrCxc(3.0);
  registered->setEfectivoText("99");
  platform::ServiceLocator::instance().put<CierreController>(registered);
  CierreScreen* screen = open();
  EXPECT_EQ(&screen->controller(), registered.get());
  // Amounts set as numbers show with two decimals (12.5 as "12.50"), an amount never set shows as
  // an empty field, and the cash, held as text, shows just as it was given.
  EXPECT_EQ(child<QLineEdit>(screen, "cierreProveedor")->text(), "12.50");
  EXPECT_EQ(child<QLineEdit>(screen, "cierreCajaChica")->text(), "");
  EXPECT_EQ(child<QLineEdit>(screen, "cierreCobros")->text(), "3.00");
  EXPECT_EQ(child<QLineEdit>(screen, "cierreEfectivo")->text(), "99");

  auto* cajaChica = child<QLineEdit>(screen, "cierreCajaChica");
  QTest::keyClicks(cajaChica, "1,250.50");
  EXPECT_DOUBLE_EQ(registered->txtCajaChica(), 1250.5);
  // Text that is no number sets the controller's amount to 0 but stays in the field, so the user
  // can still see and mend it.
  cajaChica->setText("abc");
  EXPECT_DOUBLE_EQ(registered->txtCajaChica(), 0.0);
  EXPECT_EQ(cajaChica->text(), "abc");
}

TEST_F(CashCloseScreen, AFieldThatIsNotAnAmountStopsTheCloseUntilMended) {
  CierreScreen* screen = open();
  auto* proveedor = child<QLineEdit>(screen, "cierreProveedor");
  // The comma is taken only as a thousands separator, so "12,5" is refused and not read as 12.5 or
  // 125.
  QTest::keyClicks(proveedor, "12,5");
  QTest::mouseClick(child<QAbstractButton>(screen, "cierreProcesar"), Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !notices->shown.empty(); }));
  EXPECT_EQ(notices->shown.back().message,
            "Atención: Valor no válido en \"Total pagado a proveedores\". Escriba los decimales con punto y use la "
            "coma solo para los miles (1,250.50).");
  EXPECT_EQ(navigator->currentRouteName(), "cierre");
  EXPECT_TRUE(fake.requestsTo("/Cxcp25/Cierre").empty());

  proveedor->clear();
  QTest::keyClicks(proveedor, "1,250.50");
  QTest::mouseClick(child<QAbstractButton>(screen, "cierreProcesar"), Qt::LeftButton);
  // The refusal is still in the list, so the outcome of the second attempt is the second notice.
  ASSERT_TRUE(testsupport::waitUntil([&] { return notices->shown.size() == 2; }));
  EXPECT_EQ(notices->shown.back().message, "Cierre procesado correctamente");
  ASSERT_EQ(fake.requestsTo("/Cxcp25/Cierre").size(), 1u);
  EXPECT_EQ(fake.requestsTo("/Cxcp25/Cierre")[0].json()["txtproveedor"], 1250.5);
}

// Each of the four totals, typed beyond what a till meets, refuses the close
// and posts nothing; no close goes out with an amount that is no number.
TEST_F(CashCloseScreen, AnAmountBeyondTheBoundStopsTheClose) {
  // The two arrays go together by index: the label is the name by which the notice must call the
  // field.
  const char* fields[] = {"cierreProveedor", "cierreCajaChica", "cierreCobros", "cierreEfectivo"};
  const char* labels[] = {"Total pagado a proveedores", "Total pagado por caja chica", "Total cobros registrados",
                          "Total efectivo en caja"};
  // The values pass the bound in different ways: some are finite but too large, as 1e15 and 1e308,
  // while 1e400 and the 400 nines do not fit a double, and "inf" is not written in digits at all.
  const QString typed[] = {QStringLiteral("12345678901234567890"), QStringLiteral("1e15"), QStringLiteral("1e308"),
                           QStringLiteral("1e400"), QStringLiteral("inf"), QString(40, QLatin1Char('9')),
                           QString(400, QLatin1Char('9'))};
  CierreScreen* screen = open();
  for (int f = 0; f < 4; ++f) {
    auto* field = child<QLineEdit>(screen, fields[f]);
    for (const QString& text : typed) {
      SCOPED_TRACE(std::string(fields[f]) + " " + text.toStdString());
      const std::size_t before = notices->shown.size();
      field->clear();
      QTest::keyClicks(field, text);
      QTest::mouseClick(child<QAbstractButton>(screen, "cierreProcesar"), Qt::LeftButton);
      ASSERT_TRUE(testsupport::waitUntil([&] { return notices->shown.size() > before; }));
      const QString message = notices->shown.back().message;
      EXPECT_TRUE(message.startsWith(QStringLiteral("Atención: Valor no válido en \"") + QString::fromUtf8(labels[f])))
          << message.toStdString();
      EXPECT_EQ(message, QStringLiteral("Atención: Valor no válido en \"") + QString::fromUtf8(labels[f]) +
                             QStringLiteral("\". El valor debe ser un número no mayor a $999,999,999.99."));
    }
    // Emptied before the next field's turn, or this field's bad amount would still stand and the
    // notice could name it instead of the next one.
    field->clear();
  }
  EXPECT_TRUE(fake.requestsTo("/Cxcp25/Cierre").empty());

  // The bound itself is accepted: 999,999,999.99 goes through, and the post carries it as a
  // number.
  child<QLineEdit>(screen, "cierreEfectivo")->setText(QStringLiteral("999,999,999.99"));
  QTest::mouseClick(child<QAbstractButton>(screen, "cierreProcesar"), Qt::LeftButton);
  // Waits for the text and not for a count, because the list already holds the 28 refusals of the
  // loop (4 fields by 7 values).
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return notices->shown.back().message == QStringLiteral("Cierre procesado correctamente"); }));
  ASSERT_EQ(fake.requestsTo("/Cxcp25/Cierre").size(), 1u);
  EXPECT_EQ(fake.requestsTo("/Cxcp25/Cierre")[0].json()["valor"], 999999999.99);
}

TEST_F(CashCloseScreen, TheBreakdownCountsAndAppliesItsTotal) {
  CierreScreen* screen = open();
  prompter->script = [](DesgloseDialog* dialog) {
    EXPECT_TRUE(dialog);
    // A count field is found by the value of its coin or note, while the subtotal labels below
    // carry that value with two decimals in their names.
    QLineEdit* dimes = dialog->countField(0.1);
    QLineEdit* twenties = dialog->countField(20);
    dimes->clear();
    QTest::keyClicks(dimes, "3");
    twenties->clear();
    QTest::keyClicks(twenties, "2a");  // the letter is refused
    QLineEdit* ones = dialog->countField(1);
    ones->clear();
    QTest::keyClicks(ones, "1234567");  // a seventh digit is refused
    EXPECT_EQ(twenties->text(), "2");
    EXPECT_EQ(ones->text(), "123456");
    ones->clear();  // an emptied count is 0
    EXPECT_EQ(dialog->findChild<QLabel*>("desgloseSubtotal_0.10")->text(), "$0.30");
    EXPECT_EQ(dialog->findChild<QLabel*>("desgloseSubtotal_20.00")->text(), "$40.00");
    EXPECT_EQ(dialog->findChild<QLabel*>("desgloseSubtotal_1.00")->text(), "");
    // 3 x 0.10 + 2 x 20.00 = 40.30. The emptied count of ones adds nothing, and its subtotal is
    // blank, not "$0.00".
    EXPECT_EQ(dialog->findChild<QLabel*>("desgloseTotal")->text(), "$ 40.30");
    // Answer 1 applies the total, which then reaches both the screen's field and the controller;
    // the -1 used further down leaves them alone.
    return 1;
  };
  const std::size_t loads = requests();
  testsupport::runTask(screen->openBreakdown());
  EXPECT_EQ(child<QLineEdit>(screen, "cierreEfectivo")->text(), "40.30");
  EXPECT_EQ(screen->controller().efectivoText(), "40.30");
  EXPECT_EQ(requests(), loads + 1) << "back on the screen, the close data are read again";

  prompter->script = [](DesgloseDialog* dialog) {
    QTest::keyClicks(dialog->countField(100), "5");
    return -1;  // dismissed
  };
  testsupport::runTask(screen->openBreakdown());
  // Five notes of 100 were typed before the dismissal, yet the field keeps the total applied
  // earlier.
  EXPECT_EQ(child<QLineEdit>(screen, "cierreEfectivo")->text(), "40.30");
}

TEST_F(CashCloseScreen, ProcesarShowsTheOutcomeAndLeavesOnlyOnSuccess) {
  CierreScreen* screen = open();
  QTest::mouseClick(child<QAbstractButton>(screen, "cierreProcesar"), Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !notices->shown.empty(); }));
  EXPECT_EQ(notices->shown.back().message, "Cierre procesado correctamente");
  EXPECT_TRUE(notices->shown.back().title.isEmpty());
  EXPECT_TRUE(testsupport::waitUntil([&] { return navigator->currentRouteName() == "home"; }));

  // With no vouchers to close, the controller refuses before it posts. The screen stays open with
  // the reason, and the count at the end still shows the single post of the first close.
  fake.answer("GET", "/Cxcp25/getDatosCierre", Reply::json({{"totalcmptes", "0"}}));
  screen = open();
  QTest::mouseClick(child<QAbstractButton>(screen, "cierreProcesar"), Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitUntil([&] { return notices->shown.size() == 2; }));
  EXPECT_EQ(notices->shown.back().message,
            "Atención: No se han cargado los datos de cierre o no tiene comprobantes para cerrar, favor verifique!");
  EXPECT_EQ(navigator->currentRouteName(), "cierre");

  QTest::mouseClick(child<QAbstractButton>(screen, "cierreCancelar"), Qt::LeftButton);
  EXPECT_TRUE(testsupport::waitUntil([&] { return navigator->currentRouteName() == "home"; }));
  EXPECT_EQ(fake.requestsTo("/Cxcp25/Cierre").size(), 1u);
}

TEST_F(CashCloseScreen, ALoadFailureShowsTheErrorWithARetry) {
  fake.answer("GET", "/Cxcp25/getDatosCierre", Reply::json({{"message", "Caja sin movimientos"}}, 500));
  CierreScreen* screen = open();
  QLabel* error = child<QLabel>(screen, "cierreError");
  // isVisibleTo() asks whether the label would show if the screen did, so the check does not
  // depend on the screen being on display.
  EXPECT_TRUE(error->isVisibleTo(screen));
  EXPECT_EQ(error->text(), "Error: Caja sin movimientos");

  goodAnswers();
  QTest::mouseClick(child<QAbstractButton>(screen, "cierreRetry"), Qt::LeftButton);
  // Both conditions are needed: the old error must be gone and the new load finished before the
  // labels are read.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->controller().errorMessage() && !screen->controller().isLoading(); }));
  EXPECT_FALSE(error->isVisibleTo(screen));
  EXPECT_EQ(text(screen, "cierreTotalCmptes"), "Total comprobantes: 3");
}

// A close whose answer does not settle it is told on the screen, in this run
// and at every start after it, until a close of the till succeeds; the back
// end's refusal settles a close, and no ending leaves the quit held.
TEST_F(CashCloseScreen, AnUnansweredCloseIsToldAtEveryStartUntilACloseOfTheTillSucceeds) {
  const auto procesar = [&](CierreScreen* screen) {
    // Earlier notices stay in the list, so a new outcome is recognised by the list growing past
    // its size before the click.
    const std::size_t before = notices->shown.size();
    QTest::mouseClick(child<QAbstractButton>(screen, "cierreProcesar"), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return notices->shown.size() > before; }));
    return notices->shown.back().message;
  };
  // An empty list means that the notice is hidden; otherwise it gives the title and the text. The
  // checks for two entries below are therefore checks that the notice shows.
  const auto told = [&](CierreScreen* screen) -> QStringList {
    QWidget* notice = child<QWidget>(screen, "cierreSinConfirmar");
    if (!notice->isVisibleTo(screen)) return {};
    return {text(screen, "cierreSinConfirmarTitulo"), text(screen, "cierreSinConfirmarTexto")};
  };
  // Each unconfirmed close is told with its cash amount, so counting this phrase in the notice
  // counts the closes.
  const QString once = QStringLiteral("(efectivo en caja $1250.50)");

  CierreScreen* screen = open();
  EXPECT_EQ(told(screen), QStringList());
  QTest::keyClicks(child<QLineEdit>(screen, "cierreEfectivo"), "1,250.50");
  backendtest::HeldAnswer never(Reply::json(report));
  // The close's own client; its time-out is shortened for the ending that waits for it.
  backend::BaseOptions& options = platform::ProviderContainer::root().read(backend::apiHttpClientProvider)->options();
  const backend::Millis timeout = options.receiveTimeout;
  // The endings build on each other, so their order matters. The 504 leaves one close open, since
  // a gateway's answer does not tell what the back end did. The 409 settles its own close but not
  // the earlier one, so the count stays 1. The dropped line and the time-out then make it 2 and 3.
  const struct {
    const char* name;
    std::function<void()> answer;
    const char* message;
    std::size_t unanswered;  // the till's closes told afterwards
  } endings[] = {
      {"a gateway's time-out", [&] { fake.answer("POST", "/Cxcp25/Cierre", Reply::empty(504)); },
       "Atención: HTTP 504 - empty response", 1},
      {"turned down by the back end",
       [&] { fake.answer("POST", "/Cxcp25/Cierre", Reply::json({{"message", "Periodo cerrado"}}, 409)); },
       "Atención: Periodo cerrado", 1},
      {"the line dropped after the post", [&] { fake.answer("POST", "/Cxcp25/Cierre", Reply::dropped()); },
       "Atención: Error inesperado: NetworkException(code: connectionError, message: Error de conexión)", 2},
      {"no answer within the post's time-out",
       [&] {
         fake.on("POST", "/Cxcp25/Cierre", never.handler());
         options.receiveTimeout = std::chrono::milliseconds(300);
       },
       "Atención: Error inesperado: NetworkException(code: receiveTimeout, message: Error de conexión)", 3},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    ending.answer();
    EXPECT_EQ(procesar(screen), ending.message);
    EXPECT_EQ(platform::ProgramQuit::instance().holds(), 0);
    EXPECT_EQ(navigator->currentRouteName(), "cierre");
    const QStringList now = told(screen);
    ASSERT_EQ(now.size(), 2);
    EXPECT_EQ(now[0], ending.unanswered == 1 ? "Cierre sin confirmar" : "Cierres sin confirmar");
    EXPECT_EQ(now[1].count(once), qsizetype(ending.unanswered)) << now[1].toStdString();
  }
  // Put back before the later loads and the final close, which would otherwise run under the 300
  // ms limit.
  options.receiveTimeout = timeout;
  EXPECT_TRUE(home.logged(QStringLiteral("[CIERRE] El cierre de caja quedó sin confirmar (caja 002, fecha ") +
                          QDate::currentDate().toString("yyyy-MM-dd") + QStringLiteral(", efectivo $1250.50)")));

  // The next start: a new screen and controller over the store's file as written.
  navigator->popUntil("home");
  // The old controller must be gone first, or the new screen would take it over and the notice
  // would not prove that the closes were read from the store.
  ASSERT_TRUE(testsupport::waitUntil([] { return !platform::ServiceLocator::instance().isRegistered<CierreController>(); }));
  platform::KeyValueStore::start();
  screen = open();
  const QStringList atStart = told(screen);
  ASSERT_EQ(atStart.size(), 2);
  EXPECT_EQ(atStart[0], "Cierres sin confirmar");
  EXPECT_TRUE(atStart[1].startsWith(QStringLiteral("Los cierres de la caja 002 enviados el "))) << atStart[1].toStdString();
  // Three and not four: the close that the back end turned down was never left open.
  EXPECT_EQ(atStart[1].count(once), 3) << atStart[1].toStdString();
  EXPECT_TRUE(atStart[1].contains(QStringLiteral("no recibieron respuesta del servidor, que pudo haberlos registrado")));

  // A close of the till that succeeds settles them.
  goodAnswers();
  EXPECT_EQ(procesar(screen), "Cierre procesado correctamente");
  ASSERT_TRUE(testsupport::waitUntil([&] { return navigator->currentRouteName() == "home"; }));
  // The store is started again so that the check looks at what was written: the till's entry must
  // be gone from the file, not only from memory.
  platform::KeyValueStore::start();
  EXPECT_FALSE(platform::KeyValueStore::instance().hasData(pos::UnansweredCloses::storeKey("001", "002")));
  screen = open();
  EXPECT_EQ(told(screen), QStringList());
}

}  // namespace
}  // namespace cashclosetest
