// The sales list: which sales it shows and how, the filter, the till's
// description and the reprint of a ticket.
#include "till_fixture.h"

#include "printing/fake_channels.h"
#include "support/fake_printer.h"
#include "support/kept_states_scope.h"

#include "backend/auth_storage.h"
#include "db/company_parameters.h"
#include "printing/network_printer.h"
#include "till/full_app.h"
#include "till/home_controller.h"
#include "till/home_screen.h"
#include "backend/start_data.h"
#include "till/till_pages.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <memory>
#include <vector>

namespace tilltest {
namespace {

using till::HomeController;
using till::VentaFiltro;

// Writes sales straight into the test database, lets a controller load them through a task run to
// its end, and compares the resulting list with tables of expected values. The reprint tests
// follow one stored sale through the company's print destination to a fake printer, to a socket
// that never answers and to a silent printer channel. The last test drives the same controller
// through the real screen. The network printer's time-outs are static, so tests that change them
// set them back as their last step.
class HomeTest : public TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    // The session is user "ana" at company "001", which are also the defaults of addVenta, so a
    // sale given another login or company belongs to somebody else's list.
    backend::AuthStorage::setUserData(Json{{"usr_id", "ana"}, {"ciadefault", "001"}, {"cianomcomp", "Demo"}});
  }
  // A sale of `login` at `empresa` with one line per total.
  void addVenta(qint64 id, const char* status, const char* estado, std::vector<double> totals = {},
                const char* cliente = "", const char* login = "ana", const char* empresa = "001", qint64 nocierre = 0,
                std::optional<QString> errormsg = std::nullopt) {
    // The header row goes in first and then its lines, which carry the same company and sale id.
    // The date is fixed, so that the text made from it can be compared exactly.
    db::VentaspCompanion venta;
    venta.empresaId = QString::fromLatin1(empresa);
    venta.id = id;
    venta.fecha = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    venta.caja = QStringLiteral("001");
    venta.tipotrx = QStringLiteral("01");
    venta.cliente = QString::fromLatin1(cliente);
    venta.vendedor = QString();
    venta.idLogin = QString::fromLatin1(login);
    venta.status = QString::fromLatin1(status);
    venta.estado = QString::fromLatin1(estado);
    venta.nocierre = nocierre;
    // The note carries the sale's id, so a test can tell whose note it sees: sale 1 gets "nota 1".
    venta.notas = QStringLiteral("nota %1").arg(id);
    venta.errormsg = errormsg;
    venta.updatedAt = QDateTime::currentDateTime();
    database().insert(database().ventasp(), venta);
    qint64 linea = 0;
    for (double total : totals) {
      db::Ventasp1Companion line;
      line.empresaId = QString::fromLatin1(empresa);
      line.id = id;
      line.linea = ++linea;
      line.producto = QStringLiteral("P1");
      line.total = total;
      line.updatedAt = QDateTime::currentDateTime();
      database().insert(database().ventasp1(), line);
    }
  }
  // The deleter does nothing because the fixture keeps ownership of the database. A controller can
  // drop its pointer at any time without closing it, but must not use it after the fixture is
  // gone.
  std::shared_ptr<db::AppDatabase> shared() { return {&database(), [](db::AppDatabase*) {}}; }
  // Ana's closed sale 9 on till "001", whose company prints at `destination`.
  void saleToReprintAt(const QString& destination) {
    // A reprint needs more than the sale: the user, the till's row and the company's parameters
    // are stored before it.
    addUser("ana", "Ana", "", "001", QStringLiteral("73591"));
    database().upsert(database().cajas(), backend::StartData::tillRow(QStringLiteral("001"), Json{{"pvtcodigo", "001"}},
                                                                   QDateTime::currentDateTime()));
    db::ParametrosCompanion params = db::CompanyParameters::defaultRow(QStringLiteral("001"), Json::object(), QString(),
                                                                       QByteArray(), QDateTime::currentDateTime());
    // Only the destination departs from the default parameters, so it alone decides which kind of
    // printer the reprint goes to.
    params.destination = destination;
    database().upsert(database().parametros(), params);
    addVenta(9, "C", "E", {3});
  }
};

// Eight sales are stored and five are expected. Sales 6, 7 and 8 drop out for their login, their
// company and their cash close number 3.
TEST_F(HomeTest, ListsTheCashiersOpenSalesWithLabelsTotalsAndCustomers) {
  database().upsert(database().clientes(),
                    db::Cliente{.empresaId = "001", .idt = "0911", .nombreRazonsocial = "Juan Pérez",
                                .updatedAt = QDateTime::currentDateTime()}
                        .toCompanion());

  // This customer id has a row, so the list shows the name. The unknown "0999" of the next sale is
  // shown as the id itself, and an empty id as "CONSUMIDOR FINAL".
  addVenta(1, "C", "E", {10, 2.5}, "0911");                // sent
  addVenta(2, "C", "#", {4}, "0999", "ana", "001", 0, QStringLiteral(""));  // failed upload, unknown customer
  addVenta(3, "A", "P", {7});                             // the open sale
  addVenta(4, "C", "P", {1, 1});                          // closed, waiting
  addVenta(5, "X", "P");                                  // another status letter
  addVenta(6, "C", "P", {1}, "", "otro");                 // another cashier
  addVenta(7, "C", "P", {1}, "", "ana", "002");           // another company
  addVenta(8, "C", "P", {1}, "", "ana", "001", 3);        // already in a cash close

  HomeController controller(shared());
  testsupport::runTask(controller.loadVentas());
  // Highest id first. Totals add up the lines, as in 10 + 2.5 = 12.5 for sale 1, but the open sale
  // 3 shows 0 although it has a line of 7. Only the open sale and the one with the unknown status
  // "X" cannot be printed.
  const struct {
    qint64 id;
    const char* cliente;
    double total;
    const char* label;
    bool printable;
  } expected[] = {
      {5, "CONSUMIDOR FINAL", 0, "X", false},  {4, "CONSUMIDOR FINAL", 2, "Cerrada", true},
      {3, "CONSUMIDOR FINAL", 0, "Activa", false}, {2, "0999", 4, "Error", true},
      {1, "Juan Pérez", 12.5, "Enviada", true},
  };
  // The size is asserted, not just expected, because the loop and the checks below index the list
  // by position.
  ASSERT_EQ(controller.ventas.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& item = controller.ventas[i];
    EXPECT_EQ(item.venta.id, expected[i].id);
    EXPECT_EQ(item.clienteNombre, QString::fromUtf8(expected[i].cliente)) << expected[i].id;
    EXPECT_DOUBLE_EQ(item.total, expected[i].total) << expected[i].id;
    EXPECT_EQ(item.estadoLabel, QString::fromLatin1(expected[i].label)) << expected[i].id;
    EXPECT_EQ(item.printable(), expected[i].printable) << expected[i].id;
  }
  // Position 3 is sale 2, whose stored error text is empty, so a general sentence stands in for
  // it. Position 4 is sale 1, which has no error and shows its note.
  EXPECT_EQ(controller.ventas[3].detalle, QStringLiteral("No se pudo enviar la venta. Se reintentará automáticamente."));
  EXPECT_EQ(controller.ventas[4].detalle, QStringLiteral("nota 1"));
  EXPECT_EQ(till::HomeScreen::fechaText(controller.ventas[0].fecha), QStringLiteral("05/Mar/26"));
  EXPECT_EQ(till::HomeScreen::moneyText(12.5), QStringLiteral("$12.50"));
  EXPECT_EQ(till::HomeScreen::moneyText(0), QStringLiteral("$0.00"));

  // The filters.
  testsupport::runTask(controller.setFiltroVentas(VentaFiltro::pendientes));
  // Sales 3, 4 and 5 have the state "P", whatever their status letter is. The error filter then
  // leaves only sale 2 with its "#", and the last filter brings back all five.
  EXPECT_EQ(controller.ventas.size(), 3u);
  testsupport::runTask(controller.setFiltroVentas(VentaFiltro::error));
  ASSERT_EQ(controller.ventas.size(), 1u);
  EXPECT_EQ(controller.ventas[0].venta.id, 2);
  testsupport::runTask(controller.setFiltroVentas(VentaFiltro::todas));
  EXPECT_EQ(controller.ventas.size(), 5u);
}

// A sale the back end accepted while the disk had no room for its new state
// is listed as sent, in every filter, until the state is stored.
TEST_F(HomeTest, ASaleAcceptedWhileItsStateWaitsForRoomIsListedAsSent) {
  testsupport::KeptStatesScope kept;
  addVenta(1, "C", "P", {1});
  addVenta(2, "C", "#", {2}, "", "ana", "001", 0, QStringLiteral("Sin conexión con el servidor."));
  addVenta(3, "C", "P", {3});
  // The rows themselves stay as they were, "P" for sale 1 and "#" for sale 2. Only the kept state
  // says that both were accepted.
  for (qint64 id : {1, 2}) {
    db::VentaspCompanion accepted;
    accepted.estado = QStringLiteral("E");
    accepted.errormsg = std::optional<QString>(QStringLiteral("Venta registrada"));
    accepted.updatedAt = QDateTime::currentDateTime();
    db::KeptStates::keepSale(database(), QStringLiteral("001"), id, accepted);
  }
  HomeController controller(shared());
  testsupport::runTask(controller.loadVentas());
  QStringList labels;
  for (const auto& item : controller.ventas) labels << QString::number(item.venta.id) + ":" + item.estadoLabel;
  // From the rows alone sale 1 would read "Cerrada" and sale 2 "Error", so these labels show that
  // the kept state is laid over them.
  EXPECT_EQ(labels, (QStringList{"3:Cerrada", "2:Enviada", "1:Enviada"}));
  testsupport::runTask(controller.setFiltroVentas(VentaFiltro::pendientes));
  // Sale 1 still has "P" in its row. A filter that looked only at the stored column would return
  // it here together with sale 3.
  ASSERT_EQ(controller.ventas.size(), 1u);
  EXPECT_EQ(controller.ventas[0].venta.id, 3);
  testsupport::runTask(controller.setFiltroVentas(VentaFiltro::error));
  // In the same way the "#" still stored for sale 2 must not bring it back as an error.
  EXPECT_TRUE(controller.ventas.empty());
}

TEST_F(HomeTest, AtMostFiftyNewestAndTheSameFilterReloadsOnlyAnEmptyList) {
  HomeController controller(shared());
  testsupport::runTask(controller.setFiltroVentas(VentaFiltro::todas));  // empty: reloads
  EXPECT_TRUE(controller.ventas.empty());
  // One sale more than the list holds: ids 51 down to 2 make fifty, and the oldest, sale 1, falls
  // off the end.
  for (qint64 id = 1; id <= 51; ++id) addVenta(id, "C", "P");
  testsupport::runTask(controller.setFiltroVentas(VentaFiltro::todas));
  ASSERT_EQ(controller.ventas.size(), 50u);
  EXPECT_EQ(controller.ventas.front().venta.id, 51);
  EXPECT_EQ(controller.ventas.back().venta.id, 2);
  // Choosing the filter already in force leaves a filled list alone, so sale 52 stays out and 51
  // is still the first.
  addVenta(52, "C", "P");
  testsupport::runTask(controller.setFiltroVentas(VentaFiltro::todas));  // not empty: nothing
  EXPECT_EQ(controller.ventas.front().venta.id, 51);
}

TEST_F(HomeTest, TillDescriptionAndReprint) {
  // The user is assigned till "001", but that till has no row yet, which is why the first
  // description is the text for no active till.
  addUser("ana", "Ana", "", "001", QStringLiteral("73591"));
  HomeController controller(shared());
  EXPECT_EQ(testsupport::runTask(controller.getCajaDescripcion()), QStringLiteral("Sin caja activa"));
  database().upsert(database().cajas(),
                    backend::StartData::tillRow(QStringLiteral("001"),
                                             Json{{"pvtcodigo", "001"}, {"pvtdescrip", "Caja principal"}},
                                             QDateTime::currentDateTime()));
  EXPECT_EQ(testsupport::runTask(controller.getCajaDescripcion()), QStringLiteral("Caja principal"));

  // The reprint goes to the company's printer.
  printing::NetworkPrinter::setTimeouts({.settle = std::chrono::milliseconds(0)});
  testsupport::FakePrinter printer;
  db::ParametrosCompanion params =
      db::CompanyParameters::defaultRow(QStringLiteral("001"), Json::object(), QString(), QByteArray(), QDateTime::currentDateTime());
  params.destination = printer.destination();
  database().upsert(database().parametros(), params);
  addVenta(9, "C", "E", {3});
  testsupport::runTask(controller.loadVentas());
  ASSERT_EQ(controller.ventas.size(), 1u);
  const printing::PrintResult sent = testsupport::runTask(controller.printVenta(controller.ventas[0].venta));
  EXPECT_TRUE(sent.ok) << sent.message.toStdString();
  // The flag must have dropped by the time the task ends, or the list would go on as if a ticket
  // were still printing.
  EXPECT_FALSE(controller.isPrinting);
  // The sender's success and the arrival at the printer are checked apart, since the fake printer
  // may take the job in a moment later.
  ASSERT_TRUE(printer.waitForJobs(1));

  // A copy of a real sale under an id that is not stored. The failure shows that the ticket is
  // looked up by id and not made from the row handed in.
  db::VentaspData missing = controller.ventas[0].venta;
  missing.id = 99;
  const printing::PrintResult notFound = testsupport::runTask(controller.printVenta(missing));
  EXPECT_FALSE(notFound.ok);
  EXPECT_TRUE(notFound.message.startsWith(QStringLiteral("Venta no encontrada: 99"))) << notFound.message.toStdString();
  printing::NetworkPrinter::setTimeouts({});
}

// A network printer that never answers: a listening socket whose one-place
// queue is already taken, so a new connection waits for the sender's time-out.
// (Where the system refuses a connection to a full queue instead, the sender
// still waits for the refusal and fails the same way.)
class UnreachablePrinter {
 public:
  // The address keeps port 0 for bind, so the system picks a free port, which getsockname then
  // reads back.
  UnreachablePrinter() {
#ifdef _WIN32
    WSADATA data;
    // Winsock has to be started before the first socket call. The destructor holds the matching
    // cleanup.
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(_listener, 0);
#ifdef _WIN32
    int length = sizeof address;
#else
    socklen_t length = sizeof address;
#endif
    ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    // The first filler takes the single place in the queue and the second presses on the full
    // queue. Nothing calls accept, so the place is not freed.
    for (int i = 0; i < 2; ++i) {
#ifdef _WIN32
      const Socket filler = ::socket(AF_INET, SOCK_STREAM, 0);
      // The fillers must not block: a connection to a full queue would otherwise hold up this
      // constructor.
      u_long nonBlocking = 1;
      ::ioctlsocket(filler, FIONBIO, &nonBlocking);
#else
      const Socket filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
#endif
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      // The fillers stay open as long as the printer does, to keep the queue taken.
      _fillers.push_back(filler);
    }
  }
  ~UnreachablePrinter() {
    // The fillers go before the listener, and on Windows the cleanup follows only after every
    // socket is closed.
    for (Socket filler : _fillers) closeSocket(filler);
    closeSocket(_listener);
#ifdef _WIN32
    WSACleanup();
#endif
  }
  QString destination() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(_port); }

 private:
#ifdef _WIN32
  using Socket = SOCKET;
  // Windows closes sockets with a call of its own, so the rest of the class goes through this one
  // name.
  static void closeSocket(Socket socket) { ::closesocket(socket); }
#else
  using Socket = int;
  static void closeSocket(Socket socket) { ::close(socket); }
#endif
  Socket _listener;
  quint16 _port = 0;
  std::vector<Socket> _fillers;
};

TEST_F(HomeTest, AReprintWaitingForItsPrinterOutlivesTheList) {
  // A short connect limit keeps the test quick: the reprint gives up after about 300 ms.
  printing::NetworkPrinter::setTimeouts({.connect = std::chrono::milliseconds(300)});
  UnreachablePrinter printer;
  saleToReprintAt(printer.destination());

  // Held by pointer so that it can be destroyed in the middle of the reprint.
  auto controller = std::make_unique<HomeController>(shared());
  testsupport::runTask(controller->loadVentas());
  ASSERT_EQ(controller->ventas.size(), 1u);
  auto printing = controller->printVenta(controller->ventas[0].venta);
  // If the task had already ended, destroying the controller next would prove nothing, so the test
  // stops here and gives the result's message.
  if (printing.isReady()) {
    FAIL() << "not waiting for the printer: " << testsupport::runTask(std::move(printing)).message.toStdString();
  }
  // The cashier logs out (or switches company) meanwhile: the list and its controller go.
  controller.reset();
  // The task runs to its end without its controller, so what follows the wait for the printer must
  // not reach back into that object.
  const printing::PrintResult result = testsupport::runTask(std::move(printing));
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.message.contains(QStringLiteral("No se pudo conectar"))) << result.message.toStdString();
  printing::NetworkPrinter::setTimeouts({});
}

TEST_F(HomeTest, AReprintOnAPrinterThatNeverAnswersEndsInItsFailure) {
  // Takes the place of the Windows printer channel and leaves its calls unanswered. That runTask
  // returns at all is therefore part of what is checked.
  printingtest::SilentChannel printers(printing::WindowsPrinterService::kChannel);
  saleToReprintAt(QStringLiteral("printer://Caja"));
  HomeController controller(shared());
  testsupport::runTask(controller.loadVentas());
  ASSERT_EQ(controller.ventas.size(), 1u);
  const printing::PrintResult result = testsupport::runTask(controller.printVenta(controller.ventas[0].venta));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, printingtest::windowsPrinterOffline(QStringLiteral("Caja")));
  EXPECT_FALSE(controller.isPrinting) << "the reprint button is free again";
  // The printer's state is asked for first, and with no answer to that no print call follows.
  EXPECT_EQ(printers.methods(), std::vector<std::string>{"isPrinterOffline"});
}

TEST_F(HomeTest, ScreenShowsTheTilesAndIsTheShellsHomeTab) {
  addVenta(1, "A", "P", {7});
  addVenta(2, "C", "#", {4}, "", "ana", "001", 0, QStringLiteral("timeout"));
  // The pages have to be registered before the shell's route for tab 0 can create one.
  till::registerTillPages(*navigator);
  std::unique_ptr<QWidget> tab(navigator->createPage(till::FullApp::tabRoute(0)));
  auto* page = dynamic_cast<till::HomeScreen*>(tab.get());
  ASSERT_NE(page, nullptr);
  // The page's own controller is the one that others find through the service locator.
  EXPECT_EQ(platform::ServiceLocator::instance().tryFind<HomeController>(), &page->controller());
  // The page loads its sales by itself, so the test has to wait for the two rows before it looks
  // for their widgets.
  ASSERT_TRUE(testsupport::waitUntil([&] { return page->controller().ventas.size() == 2; }));
  // The number in a widget's name is the position in the list, not the sale's id. The newest comes
  // first, so 1 is the open sale 1 and 0 is the failed sale 2.
  auto* openPrint = page->findChild<QToolButton*>(QStringLiteral("ventaPrint1"));
  auto* errorPrint = page->findChild<QToolButton*>(QStringLiteral("ventaPrint0"));
  ASSERT_TRUE(openPrint && errorPrint);
  EXPECT_FALSE(openPrint->isEnabled());
  EXPECT_EQ(openPrint->toolTip(), QStringLiteral("Solo imprimir ventas Cerradas/Enviadas"));
  EXPECT_TRUE(errorPrint->isEnabled());
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("ventaTotal1"))->text(), QStringLiteral("$0.00"));
  EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("ventaDetalle0"))->text().startsWith(QStringLiteral("Error: ")));
  page->findChild<QPushButton*>(QStringLiteral("filtroError"))->click();
  // Only the failed sale is left, so the count drops from 2 to 1 once the click has reloaded the
  // list.
  ASSERT_TRUE(testsupport::waitUntil([&] { return page->controller().ventas.size() == 1; }));
  EXPECT_EQ(page->controller().filtro, VentaFiltro::error);
}

}  // namespace
}  // namespace tilltest
