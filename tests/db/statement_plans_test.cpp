// How the program's own statements read a shop's history. The test drives
// the paths that read and write sales, orders and customers (a sale's steps,
// the till's home list, the cash close, a synchronisation cycle's pending
// records, the order area's dashboard, customer list and search, the next
// numbers, a ticket) on a database with history, collects every statement
// they run through the database layer's statement observer, and asks SQLite
// for each one's plan: none may walk a whole table of the history, and none
// may walk all of the company's sales or orders (with one company, the same)
// unless it returns them. A new statement on those paths is checked without being
// listed here.
#include "pos/cash_close/cash_close_fixture.h"

#include "backend/sync/sync_store.h"
#include "db/document_numbers.h"
#include "db/order_claim.h"
#include "orders/dashboard_controller.h"
#include "orders/local_customers.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "pos/cart_controller.h"
#include "pos/checkout/customer_book.h"
#include "pos/checkout/sale_commit.h"
#include "pos/open_sale.h"
#include "pos/product.h"
#include "printing/ticket_data.h"
#include "support/recording_fakes.h"
#include "support/shop_history.h"
#include "till/home_controller.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

using testsupport::kHistoryCompany;
using testsupport::kHistoryLogin;
using testsupport::kHistoryTill;

// The tables that grow with the shop's history.
const std::set<QString> kHistoryTables = {"ventasp", "ventasp1", "ventasp2", "ordenes", "ordenes1", "clientes",
                                          "clientes2"};

// The tables that grow every day: sales and orders, with their lines and
// payments (customers stay in the thousands).
const std::set<QString> kGrowingTables = {"ventasp", "ventasp1", "ventasp2", "ordenes", "ordenes1"};

// What the observer saw of one statement text: its most costly run.
struct Seen {
  int parameters = 0;
  size_t rows = 0;
  int steps = 0;
};

struct Collected {
  std::mutex lock;
  std::map<std::string, Seen> statements;
};

void collect(const db::Database::StatementRun& run, void* context) {
  auto* collected = static_cast<Collected*>(context);
  std::lock_guard guard(collected->lock);
  Seen& seen = collected->statements[run.sql];
  seen.parameters = run.parameters;
  if (run.steps > seen.steps) {
    seen.steps = run.steps;
    seen.rows = run.rows;
  }
}

// The history tables a statement names, and under which names (aliases).
std::map<QString, QString> historyNamesIn(const QString& sql) {
  std::map<QString, QString> names;  // name or alias -> table
  static const QRegularExpression table(
      QStringLiteral(R"re((?:FROM|JOIN|UPDATE|INTO)\s+"?(\w+)"?(?:\s+(?:AS\s+)?(\w+))?)re"),
      QRegularExpression::CaseInsensitiveOption);
  static const std::set<QString> keywords = {"WHERE", "SET", "ON", "INNER", "LEFT", "JOIN", "ORDER", "GROUP",
                                             "LIMIT", "VALUES", "DEFAULT", "CROSS", "AS", "USING"};
  for (auto it = table.globalMatch(sql); it.hasNext();) {
    const auto m = it.next();
    const QString name = m.captured(1).toLower();
    if (!kHistoryTables.count(name)) continue;
    names[name] = name;
    const QString alias = m.captured(2);
    if (!alias.isEmpty() && !keywords.count(alias.toUpper())) names[alias.toLower()] = name;
  }
  return names;
}

class StatementPlans : public cashclosetest::CashCloseTest {
 protected:
  void SetUp() override {
    CashCloseTest::SetUp();
    auto& locator = platform::ServiceLocator::instance();
    locator.put<db::AppDatabase>(database, {.permanent = true});
    locator.put<platform::Notices>(std::make_shared<testsupport::RecordingNotices>(), {.permanent = true});
    locator.put<platform::Navigator>(std::make_shared<testsupport::RecordingNavigator>(), {.permanent = true});
    testsupport::ShopHistory history;
    history.days = 30;
    history.salesPerDay = 60;
    history.linesPerSale = 3;
    history.orders = 1500;
    history.customers = 1500;
    history.todaysPending = 5;
    testsupport::seedShopHistory(*database, history);
    // A pending order, one being sent, a customer still to send, and the
    // catalogue of a sale.
    for (const auto& [id, estado] : {std::pair{qint64(1501), "P"}, std::pair{qint64(1502), "E"}}) {
      database->insert(database->ordenes(),
                       db::OrdenesCompanion::insert({.empresaId = kHistoryCompany, .id = id, .noorden = "",
                                                     .fecha = cashclosetest::kWhen, .cliente = "0900000007",
                                                     .vendedor = "V01", .puntoentrega = "",
                                                     .estado = QString::fromLatin1(estado),
                                                     .updatedAt = cashclosetest::kWhen}));
    }
    database->rawExecute("UPDATE clientes SET cliente = '', estado = 'P' WHERE idt = '0900000009'");
    database->upsert(database->cajas(), db::Caja{.empresaId = kHistoryCompany, .caja = kHistoryTill, .tipotrx = "FA",
                                                 .bodega = "01", .porcentajeIva = 15, .recargo = "R1",
                                                 .tipoPrecio = "01", .updatedAt = cashclosetest::kWhen}
                                            .toCompanion());
    database->upsert(database->productos(),
                     db::Producto{.empresaId = kHistoryCompany, .producto = "P0001", .descripcion = "Leche",
                                  .clase = "C", .marca = "M", .medida = "UNIDAD", .impuesto = "S", .factor = 1,
                                  .estado = "A", .updatedAt = cashclosetest::kWhen}
                         .toCompanion());
  }
  void TearDown() override {
    db::Database::observeStatements(nullptr, nullptr);
    platform::ServiceLocator::instance().reset();
    CashCloseTest::TearDown();
  }

  // Every path that reads or writes the history, as the program runs it.
  void drive() {
    db::AppDatabase& d = *database;
    // A sale's steps: the first product, the payment, the cart read back.
    pos::CartController cart(d);
    cart.fetchData();
    const pos::Product product = pos::Product::fromRows(
        *d.select(d.productos()).getFirstOrNull(),
        db::Precio{kHistoryCompany, "P0001", "01", "P", 2.5, 0, cashclosetest::kWhen},
        db::StockData{.existencia = 100}, std::nullopt);
    ASSERT_TRUE(cart.agregarProductoAlCarrito(product, pos::Cart::caja(), 1));
    const auto outcome = pos::SaleCommit::commit(
        cart, {.pagos = {{"EF", "Efectivo", cart.totalVenta()}}, .total = cart.totalVenta(), .now = cashclosetest::kWhen});
    ASSERT_EQ(outcome.result, pos::SaleCommit::Result::committed) << outcome.message.toStdString();
    cart.fetchData();
    pos::OpenSale::find(d, kHistoryCompany, kHistoryTill, kHistoryLogin);
    printing::TicketData::loadVenta(d, outcome.ventaId, kHistoryTill);
    pos::CustomerBook::buscar(d, kHistoryCompany, "0900000033");
    // The till's home list, each filter.
    till::HomeController home(database);
    for (auto filtro : {till::VentaFiltro::todas, till::VentaFiltro::pendientes, till::VentaFiltro::error}) {
      home.filtro = filtro;
      testsupport::runTask(home.loadVentas());
    }
    // A synchronisation cycle's pending records and their states.
    backend::SyncStore store(d);
    store.releaseSendingOrders(kHistoryCompany);
    for (const auto& sale : store.pendingSales(kHistoryCompany)) {
      store.saleLines(kHistoryCompany, sale.id);
      store.salePayments(kHistoryCompany, sale.id);
    }
    for (const auto& order : store.pendingOrders(kHistoryCompany)) {
      store.orderLines(order);
      if (store.claimOrder(order)) store.acceptOrder(order, "9001");
    }
    store.pendingCustomers(kHistoryCompany);
    store.catalogueCounts(kHistoryCompany);
    // The order area: its numbers, dashboard and customers.
    db::nextVentaId(d, kHistoryCompany);
    db::nextOrdenId(d, kHistoryCompany);
    db::nextOrdenNumero(d, kHistoryCompany);
    orders::DashboardController dashboard(database);
    testsupport::runTask(dashboard.refreshForNewEmpresa());
    dashboard.getOrdenesPendientes(QStringLiteral("9001"));
    dashboard.verificarOrdenLocal(QStringLiteral("9001"));
    orders::LocalCustomers::list(d, kHistoryCompany, orders::LocalCustomers::kListLimit);
    orders::LocalCustomers::find(d, kHistoryCompany, QStringLiteral("vargas castro maria 33"),
                                 orders::LocalCustomers::kListLimit);
    // The cash close: the sales to send, the valueless ones, the stamp.
    close();
  }

  Collected collected;
};

TEST_F(StatementPlans, NoStatementOfTheProgramWalksTheHistory) {
  db::Database::observeStatements(&collect, &collected);
  drive();
  db::Database::observeStatements(nullptr, nullptr);

  std::set<QString> reached;
  std::vector<std::string> walks;
  for (const auto& [sql, seen] : collected.statements) {
    const QString text = QString::fromStdString(sql);
    const auto names = historyNamesIn(text);
    if (names.empty()) continue;
    for (const auto& [name, table] : names) reached.insert(table);
    std::vector<db::SqlValue> nulls(static_cast<size_t>(seen.parameters));
    for (const auto& row : database->rawSelect(QStringLiteral("EXPLAIN QUERY PLAN ") + text, nulls)) {
      const QString detail = row.read<QString>(QStringLiteral("detail"));
      static const QRegularExpression step(QStringLiteral(R"(^(SCAN|SEARCH) (\w+)(?: AS (\w+))?(.*)$)"));
      const auto m = step.match(detail);
      if (!m.hasMatch()) continue;
      const QString object = (m.captured(3).isEmpty() ? m.captured(2) : m.captured(3)).toLower();
      const auto it = names.find(object);
      if (it == names.end() && !kHistoryTables.count(object)) continue;
      // A walk of the table; or of every row of the company (its one
      // condition), which in a shop of one company is the same, unless the
      // statement returns about what it reads (a list, a highest number).
      const bool whole = m.captured(1) == QLatin1String("SCAN");
      const QString table = it != names.end() ? it->second : object;
      const bool companyOnly = kGrowingTables.count(table) && m.captured(4).endsWith(QLatin1String("(empresa_id=?)"));
      const bool readsMoreThanItReturns = seen.steps > 200 * int(seen.rows + 1) + 2000;
      if (whole || (companyOnly && readsMoreThanItReturns)) {
        walks.push_back(detail.toStdString() + " (" + std::to_string(seen.steps) + " steps for " +
                        std::to_string(seen.rows) + " rows) in: " + sql);
      }
    }
  }
  for (const QString& table : kHistoryTables) {
    if (table == QLatin1String("clientes2")) continue;  // read only when an order's customer is chosen
    EXPECT_TRUE(reached.count(table)) << "no statement driven on " << table.toStdString();
  }
  EXPECT_TRUE(walks.empty()) << [&] {
    std::string all;
    for (const std::string& w : walks) all += "\n  " + w;
    return all;
  }();
}

}  // namespace
