// The orders dashboard: local and back-end rows, the search, the local match
// of a listed number, the summary, the money text and "Enviar" from the list.
#include "orders_fixture.h"

#include "backend/connectivity_service.h"
#include "orders/dashboard_controller.h"
#include "orders/money_text.h"
#include "orders/order_summary.h"
#include "orders/status_colors.h"
#include "platform/service_locator.h"
#include "support/full_disk.h"
#include "support/kept_states_scope.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using orders::DashboardController;
using orders::OrdenData;

// Drives the dashboard controller against a local database and a fake back end that logs each
// request. onStart shows the local orders alone; init then hands over the back-end service, and
// from there a fetch puts the back end's rows after the local ones. Tests change the canned
// answers, the connectivity or the session between calls, then compare the list, the notices and
// the number of requests made.
class DashboardTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    useConnectivity(true);
    // An empty list is the default answer, so a test sets its own only when back-end rows matter;
    // a later answer for the same path takes its place.
    fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
  }

  // The same date is used for each order. estado takes the stored one-letter code, which the list
  // shows in words: P as PENDIENTE and E as ENVIANDO. cliente need not exist as a customer.
  void addOrder(qint64 id, const QString& noorden, const QString& estado, const QString& cliente = "0911",
                const QString& company = "001") {
    database->insert(database->ordenes(),
                     db::Ordene{.empresaId = company, .id = id, .noorden = noorden,
                                .fecha = QDateTime(QDate(2025, 3, 7), QTime(10, 0)), .cliente = cliente,
                                .vendedor = "V01", .puntoentrega = "", .ruta = "RUTA01", .estado = estado,
                                .updatedAt = QDateTime::currentDateTime()}
                         .toCompanion());
  }
  // subtotal is the amount before the discount, and iva is a percentage applied after it: 100 less
  // 10 at 15 percent gives 103.5. Lines are stored for company 001 alone.
  void addLine(qint64 id, qint64 linea, double subtotal, double descuento, double iva) {
    database->insert(database->ordenes1(),
                     db::Ordenes1Data{.empresaId = "001", .id = id, .linea = linea, .producto = "P", .cantidad = 1,
                                      .precio = subtotal, .descuento = descuento, .subtotal = subtotal,
                                      .porcentajeIva = iva, .updatedAt = QDateTime::currentDateTime()}
                         .toCompanion());
  }
  // The controller comes back without a back-end service, so only local rows are listed until the
  // test calls init.
  std::unique_ptr<DashboardController> started() {
    auto c = std::make_unique<DashboardController>(database);
    c->onStart();
    return c;
  }
  // Number and state joined in one string let a single comparison check the order of the rows,
  // their numbers and their states.
  QStringList numbers(const DashboardController& c) const {
    QStringList out;
    for (const auto& o : c.listaOrdenes()) out << o.colnoorden + ":" + o.estado;
    return out;
  }
  std::vector<fakebackend::LoggedRequest> listRequests() { return fake.requestsTo(ordersPath("/getListOrdenes")); }
};

TEST_F(DashboardTest, LocalOrdersWithTheirTotalsThenTheBackEndOnes) {
  addCustomer("0911");
  addOrder(1, "123", "P");
  addLine(1, 1, 100, 10, 15);  // 90 + 13.5
  addLine(1, 2, 50, 0, 0);     // 50
  addOrder(2, "124", "E", "0999");  // unknown customer: the stored identification as name
  addOrder(3, "125", "X");          // accepted: only the back end lists it
  // An order of company 002, which must stay out of every list below.
  addOrder(9, "900", "P", "0911", "002");
  fake.answer("POST", ordersPath("/getListOrdenes"),
              Reply::json(Json::array({{{"colnoorden", "125"}, {"colclinombre", "Cliente 0911"},
                                        {"estado", "Procesado"}, {"colneto", 10.5}, {"colfecha", "2025-03-06"}}})));

  auto dashboard = started();  // no back-end service yet: local rows only
  EXPECT_EQ(numbers(*dashboard), (QStringList{"000124:ENVIANDO", "000123:PENDIENTE"}));
  runTask(dashboard->init(api));
  // Local numbers are padded to six digits while the back end's 125 is shown as it came, and the
  // local rows stay in front.
  EXPECT_EQ(numbers(*dashboard), (QStringList{"000124:ENVIANDO", "000123:PENDIENTE", "125:Procesado"}));
  EXPECT_EQ(dashboard->totalOrdenes(), 3);
  const OrdenData& local = dashboard->listaOrdenes()[1];
  // 103.5 for the first line plus 50 for the second.
  EXPECT_NEAR(local.colneto, 153.5, 1e-9);
  EXPECT_EQ(local.colclinombre, "Cliente 0911");
  EXPECT_EQ(local.colfecha, "2025-03-07");
  EXPECT_EQ(local.empresaId, QString("001"));
  EXPECT_EQ(local.statusColor(), orders::statusColors::blue());
  EXPECT_EQ(dashboard->listaOrdenes()[0].colclinombre, "0999");
  // An order without lines counts as zero and is still listed.
  EXPECT_EQ(dashboard->listaOrdenes()[0].colneto, 0);
  EXPECT_EQ(dashboard->listaOrdenes()[2].statusColor(), orders::statusColors::green());
  const Json sent = listRequests().back().json();
  EXPECT_EQ(sent["query"], "");
  // The limit travels as text, not as a number.
  EXPECT_EQ(sent["limit"], "100");
  EXPECT_FALSE(dashboard->isLoading());

  network->report(false);  // offline: the back end is not asked
  const size_t asked = listRequests().size();
  runTask(dashboard->fetchOrdenes());
  // Row 125 is gone too: back-end rows of an earlier fetch are not carried over when the back end
  // is not asked.
  EXPECT_EQ(numbers(*dashboard), (QStringList{"000124:ENVIANDO", "000123:PENDIENTE"}));
  EXPECT_EQ(listRequests().size(), asked);
}

TEST_F(DashboardTest, ABadBackEndListLeavesTheLocalRows) {
  addOrder(1, "1", "P");
  auto dashboard = started();
  runTask(dashboard->init(api));
  // Three ways to fail: an error status, a number where text belongs, and text where a number
  // belongs. The last two arrive with a good status and fail only while the rows are read.
  const Reply bad[] = {Reply::json(Json{{"message", "x"}}, 500),
                       Reply::json(Json::array({{{"colnoorden", 5}}})),
                       Reply::json(Json::array({{{"colneto", "10"}}}))};
  for (const Reply& reply : bad) {
    fake.answer("POST", ordersPath("/getListOrdenes"), reply);
    runTask(dashboard->fetchOrdenes());
    EXPECT_EQ(numbers(*dashboard), QStringList{"000001:PENDIENTE"});
    // The failure goes to the log and not to errorMessage, since the local rows are still usable.
    EXPECT_FALSE(dashboard->errorMessage().has_value());
  }
  EXPECT_TRUE(home.logged("Error obteniendo órdenes remotas: "));
}

TEST_F(DashboardTest, SearchFiltersLocalOrdersAndWaitsForFourCharacters) {
  addOrder(1, "1234", "P", "0911");
  addOrder(2, "77", "P", "0955");
  auto dashboard = started();
  runTask(dashboard->init(api));
  const size_t before = listRequests().size();

  dashboard->onSearchChanged("1");
  dashboard->onSearchChanged("12");
  dashboard->onSearchChanged("123");
  // The condition never holds, so this is a plain pause, meant to outlast the delay after which a
  // pending search would run.
  testsupport::waitUntil([] { return false; }, 700);
  EXPECT_EQ(listRequests().size(), before);  // under four characters nothing is fetched

  dashboard->onSearchChanged("0955");
  // The first text is long enough to start a search, so no request after the pause means that the
  // shorter one called it off.
  dashboard->onSearchChanged("09");  // a second change cancels the pending search
  testsupport::waitUntil([] { return false; }, 700);
  EXPECT_EQ(listRequests().size(), before);

  dashboard->onSearchChanged("0955");
  // The request is awaited before the loading flag: the search starts after a delay, and the flag
  // alone could read false before anything had begun.
  ASSERT_TRUE(testsupport::waitUntil([&] { return listRequests().size() == before + 1; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !dashboard->isLoading(); }));
  EXPECT_EQ(listRequests().back().json()["query"], "0955");
  EXPECT_EQ(numbers(*dashboard), QStringList{"000077:PENDIENTE"});  // matched by customer

  dashboard->onSearchChanged("");  // emptied: fetched at once without filter
  // Checked without waiting, which shows that an emptied search skips both the delay and the
  // four-character minimum.
  EXPECT_TRUE(dashboard->isLoading());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !dashboard->isLoading(); }));
  // One request for 0955 and one for the emptied field; none of the short or replaced texts added
  // a late one.
  EXPECT_EQ(listRequests().size(), before + 2);
  EXPECT_EQ(dashboard->listaOrdenes().size(), 2u);
}

TEST_F(DashboardTest, TheNewestFetchIsTheOneShown) {
  addOrder(1, "1234", "P");
  addOrder(2, "77", "P");
  // Only the filtered query is held back for 500 ms, so the fetch started first is answered last.
  fake.on("POST", ordersPath("/getListOrdenes"), [](const fakebackend::LoggedRequest& r) {
    const bool slow = r.json()["query"] == "1234";
    return Reply::json(Json::array()).after(std::chrono::milliseconds(slow ? 500 : 0));
  });
  auto dashboard = started();
  runTask(dashboard->init(api));
  // Started but not awaited: the task is kept in a variable while the unfiltered fetch overtakes
  // it.
  auto slow = dashboard->fetchOrdenes(QString("1234"));
  runTask(dashboard->fetchOrdenes(QString()));
  EXPECT_EQ(dashboard->listaOrdenes().size(), 2u);
  testsupport::waitUntil([] { return false; }, 800);  // the older, filtered answer arrives late
  // The late answer was filtered by 1234 and would have cut the list to one row, so two rows mean
  // that it was discarded.
  EXPECT_EQ(dashboard->listaOrdenes().size(), 2u);
  EXPECT_FALSE(dashboard->isLoading());
}

TEST_F(DashboardTest, ListedNumbersFindTheirLocalOrder) {
  addOrder(1, "123", "P");
  addOrder(2, "000456", "E");
  addOrder(3, "777", "P");
  addOrder(4, "777", "P");
  addOrder(5, "88", "P", "0911", "002");
  auto dashboard = started();
  struct Case {
    const char* listed;
    std::optional<qint64> localId;
    const char* estado;
  };
  // Leading zeros do not count on either side: 0123 finds the stored 123, and 456 finds the stored
  // 000456. 777 belongs to two orders, so neither is chosen rather than risk acting on the wrong
  // one.
  const Case cases[] = {{"123", 1, "P"},          {"0123", 1, "P"}, {"000123", 1, "P"}, {"456", 2, "E"},
                        {"000456", 2, "E"},        {"ABC", std::nullopt, ""}, {"777", std::nullopt, ""},
                        {"88", std::nullopt, ""}};  // another company's order
  for (const Case& c : cases) {
    const auto match = dashboard->verificarOrdenLocal(c.listed);
    EXPECT_EQ(match.has_value(), c.localId.has_value()) << c.listed;
    // The expectation above does not stop the test, so both optionals are checked before they are
    // read.
    if (match && c.localId) {
      EXPECT_EQ(match->localId, *c.localId) << c.listed;
      EXPECT_EQ(match->estado, c.estado) << c.listed;
      EXPECT_EQ(match->empresaId, "001") << c.listed;
    }
  }
  // At least one of these lookups fails inside; the caller just gets no match, and the reason goes
  // to the log.
  EXPECT_TRUE(home.logged("Error verificando orden local: "));
}

// An order the back end accepted while the disk had no room for its new state
// is sent: not among the local pending ones, and found by the number the back
// end gave it, with nothing left to send.
TEST_F(DashboardTest, AnOrderAcceptedWhileItsStateWaitsForRoomIsShownAsSent) {
  testsupport::KeptStatesScope kept;
  addOrder(1, "123", "P");
  addOrder(2, "124", "E");
  db::OrdenesCompanion accepted;
  accepted.estado = QStringLiteral("X");
  accepted.noorden = QStringLiteral("4711");
  accepted.updatedAt = QDateTime::currentDateTime();
  // The table row still says 124 and E. The accepted state and the number 4711 are held beside it,
  // and list and lookup must both prefer them.
  db::KeptStates::keepOrder(*database, QStringLiteral("001"), 2, accepted);
  auto dashboard = started();
  EXPECT_EQ(numbers(*dashboard), (QStringList{"000123:PENDIENTE"}));
  const auto sent = dashboard->verificarOrdenLocal("4711");
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->localId, 2);
  EXPECT_EQ(sent->estado, "X");
  // Once the back end's number applies, the old local one no longer finds the order.
  EXPECT_FALSE(dashboard->verificarOrdenLocal("124").has_value());
}

TEST_F(DashboardTest, SummaryIsGroupedByPeriodAndKeptOnFailure) {
  // The second entry lacks tag and valor, and the third lacks estado, so the defaults for missing
  // keys are exercised as well.
  const Json resumen{{"success", true},
                     {"registros", Json::array({{{"tag", "Hoy"}, {"estado", "Procesadas"}, {"numordenes", 2.9}, {"valor", 10.5}},
                                                {{"estado", "Pendientes"}, {"numordenes", 1}},
                                                {{"tag", "Hoy"}, {"numordenes", 3}, {"valor", 4}}})}};
  fake.answer("GET", ordersPath("/getResumen"), Reply::json(resumen));
  auto dashboard = started();
  runTask(dashboard->init(api));
  runTask(dashboard->cargarResumen());
  const auto groups = dashboard->resumenGrupos();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].tag, "Hoy");
  // 2.9 and 3 make 5 because the fraction is dropped; rounding would give 6.
  EXPECT_EQ(groups[0].numordenes, 5);
  EXPECT_DOUBLE_EQ(groups[0].valor, 14.5);
  ASSERT_EQ(groups[0].items.size(), 2u);
  EXPECT_EQ(groups[0].items[1].estado, "Sin estado");
  EXPECT_EQ(orders::resumenEstadoColor(groups[0].items[1].estado), orders::statusColors::grey());
  EXPECT_EQ(orders::resumenEstadoColor(groups[0].items[0].estado), orders::statusColors::green());
  // Groups keep the order in which their tags first appear: the third entry joins "Hoy" and opens
  // no new group.
  EXPECT_EQ(groups[1].tag, "Sin periodo");
  EXPECT_EQ(groups[1].numordenes, 1);

  // A refusal with a good status and an HTTP error are treated alike: the groups loaded before
  // stay, and the loading flag is cleared.
  for (const Reply& reply : {Reply::json(Json{{"success", false}}), Reply::json(Json{{"m", "x"}}, 500)}) {
    fake.answer("GET", ordersPath("/getResumen"), reply);
    runTask(dashboard->cargarResumen());
    EXPECT_EQ(dashboard->resumenGrupos().size(), 2u);
    EXPECT_FALSE(dashboard->cargandoResumen());
  }
}

// "Enviar" posts the order under its own company, even when the session has
// moved to another one since the list was shown, and reloads once accepted.
TEST_F(DashboardTest, EnviarFromTheListPostsUnderTheOrdersCompanyAndReloadsAfterAcceptance) {
  setSession(QStringLiteral("001"));
  addOrder(1, "123", "P");
  addLine(1, 1, 100, 0, 0);
  fake.answer("POST", ordersPath("/saveRegistro"), Reply::json(Json{{"success", true}, {"documento", "9001"}}));
  fake.answer("GET", ordersPath("/getResumen"), Reply::json(Json{{"success", true}, {"registros", Json::array()}}));
  auto dashboard = started();
  runTask(dashboard->init(api));
  // Goes the way of the list: the padded number shown there is resolved to the local id and the
  // company, which is what the send needs.
  const auto match = dashboard->verificarOrdenLocal(dashboard->listaOrdenes().at(0).colnoorden);
  ASSERT_TRUE(match.has_value());
  // The session changes after the match was taken, so the company of the post can only be right if
  // it comes from the match.
  setSession(QStringLiteral("002"));
  runTask(dashboard->enviarOrden(match->localId, match->empresaId, "000123"));
  const auto posts = fake.requestsTo(ordersPath("/saveRegistro"));
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].header("cia_id"), "001");
  EXPECT_TRUE(dashboard->listaOrdenes().empty());
  // The test never asks for the summary itself; it has to be loaded by the controller.
  EXPECT_TRUE(dashboard->resumen().has_value());
  EXPECT_EQ(notices->shown.back().message, "Orden 000123 enviada exitosamente\nDocumento: 9001");
}

// "Enviar" of an order the back end accepts while the disk has no room for
// its state: the list is read again at once, as after a send with room, and
// the order leaves the local pending rows (its state kept, the order sent).
TEST_F(DashboardTest, EnviarWhoseStateWaitsForRoomReloadsTheListAtOnce) {
  VX_NEEDS_FULL_DISK();
  testsupport::KeptStatesScope kept;
  setSession(QStringLiteral("001"));
  addOrder(1, "123", "P");
  addLine(1, 1, 100, 0, 0);
  // The reply is held until release(), which leaves time to fill the disk between the arrival of
  // the post and its answer.
  backendtest::HeldAnswer answer(Reply::json(Json{{"success", true}, {"documento", "9001"}}));
  fake.on("POST", ordersPath("/saveRegistro"), answer.handler());
  fake.answer("GET", ordersPath("/getResumen"), Reply::json(Json{{"success", true}, {"registros", Json::array()}}));
  auto dashboard = started();
  runTask(dashboard->init(api));
  ASSERT_EQ(numbers(*dashboard), (QStringList{"000123:PENDIENTE"}));
  const auto match = dashboard->verificarOrdenLocal(dashboard->listaOrdenes().at(0).colnoorden);
  ASSERT_TRUE(match.has_value());
  const std::size_t listsBefore = listRequests().size();
  auto sending = dashboard->enviarOrden(match->localId, match->empresaId, "000123");
  // Waiting for the post to arrive lets the writes that come before it find room; only what
  // follows the answer is to meet the full disk.
  ASSERT_TRUE(testsupport::waitUntil([&] { return fake.requestsTo(ordersPath("/saveRegistro")).size() == 1; }));
  {
    // The full disk must last until the task has ended, because the accepted state is written
    // after the answer; the block's end gives the room back.
    testsupport::FullDisk full(1);
    answer.release();
    runTask(std::move(sending));
  }
  // Orange sets this notice apart from that of an ordinary send.
  EXPECT_EQ(notices->shown.back().background, orders::statusColors::orange());
  EXPECT_TRUE(dashboard->listaOrdenes().empty()) << numbers(*dashboard).join(',').toStdString();
  // Any further list request will do, as the number of reloads is not fixed here.
  EXPECT_GT(listRequests().size(), listsBefore) << "the back end's list was not read again";
}

TEST(DashboardValues, MoneyTextAndBackEndRows) {
  struct Money {
    double value;
    const char* text;
  };
  // 0.125 is exact in binary and so a true tie, rounded away from zero to 0.13. -0.001 rounds to
  // zero and must lose its minus sign.
  const Money money[] = {{1234567.891, "1,234,567.89"}, {1000, "1,000.00"}, {999.5, "999.50"}, {0.125, "0.13"},
                         {-1234.5, "-1,234.50"},        {100, "100.00"},    {0, "0.00"},      {-0.001, "0.00"}};
  for (const Money& m : money) EXPECT_EQ(orders::formatearValor(m.value), m.text) << m.value;

  const OrdenData full = OrdenData::fromJson(Json{{"colnoorden", "5"}, {"colclinombre", "Ana"}, {"estado", "Autorizado"},
                                                 {"colneto", 3}, {"colfecha", "2025-01-02"}});
  EXPECT_EQ(full.colneto, 3.0);
  EXPECT_FALSE(full.isLocal);
  // A row from the back end carries no company, unlike a local one.
  EXPECT_FALSE(full.empresaId.has_value());
  EXPECT_EQ(full.statusColor(), orders::statusColors::teal());
  const OrdenData empty = OrdenData::fromJson(Json::object());
  EXPECT_EQ(empty.colnoorden, "");
  EXPECT_EQ(empty.colneto, 0);
  // A missing key gets a default, but a key of the wrong type throws. That is how a malformed list
  // makes a fetch fall back to the local rows.
  EXPECT_THROW(OrdenData::fromJson(Json{{"estado", 1}}), std::exception);
  EXPECT_THROW(OrdenData::fromJson(Json{{"colneto", "1"}}), std::exception);
}

}  // namespace
}  // namespace orderstest
