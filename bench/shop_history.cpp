// What a shop's history costs: the same day of a busy shop with no history,
// with one year of it and (HISTORY_YEARS=5) five, each seeded once in this
// run (a year: 150 000 sales closed and sent with 1.13 million lines, 30 000
// sent orders; every size has the same 20 008 customers and 300 of today's
// sales to send). For each size, the steps the user waited on, as
// the program runs them, warm (one untimed run first), the median of a few:
//   a sale's steps (the first product added, the payment, the cart read back),
//   the till's home list after a close, "Procesar" (the cash close against
//   the fake back end), a cycle's reading of the 300 sales to upload, the
//   order area's login (its customer list), dashboard and customer search by
//   name and by number, and the opening of the database at a start. On the
//   file of a year without indexes: the one-time making of the indexes (on a
//   worker) and the first product added while they are being made.
// The goal: every step within its time with no history plus one frame (16 ms).
#include "bench_support.h"

#include "backend/api_service.h"
#include "backend/app_config.h"
#include "backend/auth_storage.h"
#include "backend/sync/sync_store.h"
#include "db/app_database.h"
#include "db/declared_indexes.h"
#include "fake_backend.h"
#include "orders/customer_index.h"
#include "orders/dashboard_controller.h"
#include "orders/local_customers.h"
#include "platform/notices.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "pos/cart_controller.h"
#include "pos/cash_close/cierre_controller.h"
#include "pos/checkout/sale_commit.h"
#include "pos/product.h"
#include "support/shop_history.h"
#include "till/home_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::kHistoryCompany;
using testsupport::kHistoryTill;
using Json = nlohmann::ordered_json;

double medianMs(int runs, const std::function<void()>& before, const std::function<void()>& step) {
  before();
  step();  // warm
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    before();
    QElapsedTimer t;
    t.start();
    step();
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void catalogue(db::AppDatabase& d) {
  const QDateTime now = QDateTime::currentDateTime();
  d.upsert(d.cajas(), db::Caja{.empresaId = kHistoryCompany, .caja = kHistoryTill, .tipotrx = "FA", .bodega = "01",
                               .porcentajeIva = 15, .recargo = "R1", .tipoPrecio = "01", .updatedAt = now}
                          .toCompanion());
  db::UsuariosCompanion u;
  u.login = testsupport::kHistoryLogin;
  u.nombres = u.apellidos = u.pin = u.telefono = u.vendedor = u.supervisor = QStringLiteral("x");
  u.caja = kHistoryTill;
  u.empresaId = kHistoryCompany;
  u.archivoImagen = qint64(0);
  u.updatedAt = now;
  d.upsert(d.usuarios(), u);
  d.upsert(d.productos(), db::Producto{.empresaId = kHistoryCompany, .producto = "P0001", .descripcion = "Leche",
                                       .clase = "C", .marca = "M", .medida = "UNIDAD", .impuesto = "S", .factor = 1,
                                       .estado = "A", .updatedAt = now}
                              .toCompanion());
}

using Figures = std::map<std::string, double>;

Figures measure(const QString& path, fakebackend::FakeBackend& fake) {
  Figures f;
  auto database = std::make_shared<db::AppDatabase>(db::Connection::file(path));
  f["program start: the database opened"] =
      medianMs(5, [] {}, [&] { db::AppDatabase(db::Connection::file(path)).ensureOpen(); });
  db::AppDatabase& d = *database;
  platform::ServiceLocator::instance().put<db::AppDatabase>(database, {.permanent = true});

  // A sale's steps.
  pos::CartController cart(d);
  cart.fetchData();
  const pos::Product product = pos::Product::fromRows(
      *d.select(d.productos()).getFirstOrNull(),
      db::Precio{kHistoryCompany, "P0001", "01", "P", 2.5, 0, QDateTime::currentDateTime()},
      db::StockData{.existencia = 1e9}, std::nullopt);
  // One untimed sale first (warm), as every step is measured.
  cart.agregarProductoAlCarrito(product, pos::Cart::caja(), 1);
  pos::SaleCommit::commit(cart, {.pagos = {{"EF", "Efectivo", cart.totalVenta()}}, .total = cart.totalVenta()});
  cart.fetchData();
  // Timed apart: the first product, then the payment, then the cart read back.
  double add = 0, pay = 0, back = 0;
  for (int i = 0; i < 9; ++i) {
    QElapsedTimer t;
    t.start();
    cart.agregarProductoAlCarrito(product, pos::Cart::caja(), 1);
    add = std::max(add, double(t.nsecsElapsed()) / 1e6);
    t.restart();
    pos::SaleCommit::commit(cart, {.pagos = {{"EF", "Efectivo", cart.totalVenta()}}, .total = cart.totalVenta()});
    pay = std::max(pay, double(t.nsecsElapsed()) / 1e6);
    t.restart();
    cart.fetchData();
    back = std::max(back, double(t.nsecsElapsed()) / 1e6);
  }
  f["sale: the first product added (slowest of 9)"] = add;
  f["sale: the payment (slowest of 9)"] = pay;
  f["sale: back to the cart (slowest of 9)"] = back;

  // A cycle's reading of the sales to upload.
  backend::SyncStore store(d);
  f["cycle: the 300 sales to upload read"] = medianMs(5, [] {}, [&] {
    for (const auto& sale : store.pendingSales(kHistoryCompany)) {
      store.saleLines(kHistoryCompany, sale.id);
      store.salePayments(kHistoryCompany, sale.id);
    }
  });

  // "Procesar", with the day's sales sent; then the home list after it.
  auto api = platform::ProviderContainer::root().read(backend::apiServiceProvider);
  pos::CierreController cierre(api, d);
  cierre.setTicketPrinter([](db::AppDatabase&, Json, Json) -> QCoro::Task<void> { co_return; });
  QCoro::waitFor(cierre.loadAll());
  f["\"Procesar\" (the cash close)"] = medianMs(
      5, [&] { d.rawExecute("UPDATE ventasp SET estado = 'E', nocierre = 0 WHERE empresa_id = '001' AND nocierre = 0"); },
      [&] { QCoro::waitFor(cierre.procesarCierre()); });
  till::HomeController home(database);
  f["home list after the close"] = medianMs(5, [] {}, [&] { QCoro::waitFor(home.loadVentas()); });

  // The order area.
  f["order area login: the customer list"] = medianMs(5, [] {}, [&] {
    orders::CustomerIndex index(orders::LocalCustomers::list(d, kHistoryCompany, orders::LocalCustomers::kListLimit));
  });
  orders::DashboardController dashboard(database);
  QCoro::waitFor(dashboard.loadLogo());
  f["order area dashboard"] = medianMs(5, [] {}, [&] { dashboard.getOrdenesPendientes(std::nullopt); });
  f["customer search by name"] = medianMs(5, [] {}, [&] {
    orders::LocalCustomers::find(d, kHistoryCompany, testsupport::historyCustomerName(20001),
                                 orders::LocalCustomers::kListLimit);
  });
  f["customer search by number"] = medianMs(5, [] {}, [&] {
    orders::LocalCustomers::find(d, kHistoryCompany, testsupport::historyCustomerIdt(20001),
                                 orders::LocalCustomers::kListLimit);
  });
  platform::ServiceLocator::instance().reset();
  return f;
}

// The file without its indexes, as an earlier version left it: the indexes
// made once on a worker, and a product added meanwhile.
Figures firstStart(const QString& path) {
  Figures f;
  {
    db::AppDatabase d(db::Connection::file(path));
    for (const auto& row : d.rawSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name "
                                                      "NOT LIKE 'sqlite_%' AND tbl_name IN ('ventasp', 'ordenes', 'clientes')"))) {
      d.rawExecute(QStringLiteral("DROP INDEX \"%1\"").arg(row.values().front().text()));
    }
  }
  QElapsedTimer t;
  t.start();
  auto database = std::make_shared<db::AppDatabase>(db::Connection::file(path));
  database->ensureOpen();
  f["first start of this version: the database opened"] = double(t.nsecsElapsed()) / 1e6;
  platform::ServiceLocator::instance().put<db::AppDatabase>(database, {.permanent = true});
  pos::CartController cart(*database);
  cart.fetchData();
  const pos::Product product = pos::Product::fromRows(
      *database->select(database->productos()).getFirstOrNull(),
      db::Precio{kHistoryCompany, "P0001", "01", "P", 2.5, 0, QDateTime::currentDateTime()},
      db::StockData{.existencia = 1e9}, std::nullopt);
  QElapsedTimer a;
  a.start();
  cart.agregarProductoAlCarrito(product, pos::Cart::caja(), 1);
  f["first start: a product added while the indexes are made"] = double(a.nsecsElapsed()) / 1e6;
  database->waitForIndexes();
  f["first start: the indexes made (on a worker)"] = double(t.nsecsElapsed()) / 1e6;
  platform::ServiceLocator::instance().reset();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  bench::useHome(dir);
  backend::AuthStorage::setUserData(Json{{"ciadefault", "001"}, {"usr_id", "ana"}});
  platform::ServiceLocator::instance().put<platform::Notices>(std::make_shared<bench::QuietNotices>(),
                                                              {.permanent = true});
  fakebackend::FakeBackend fake;
  if (!fake.start("127.0.0.2")) return 1;
  using fakebackend::Reply;
  fake.answer("GET", "/Cxcp25/getDatosCierre", Reply::json({{"totalcmptes", 3}, {"periodo", "2026-12"}}));
  fake.answer("GET", "/Cxcp25/CargaGridCierre", Reply::json({{"registros", Json::array()}}));
  fake.answer("POST", "/Cxcp25/Cierre", Reply::json({{"jsonrpt", {{"num_cierre", 900}}}, {"jsonrpt1", Json::object()}}));
  const QString base = QString::fromStdString(fake.baseUrl());
  backend::AppConfig::set(base, base);

  std::vector<int> years{0, 1};
  if (qEnvironmentVariableIntValue("HISTORY_YEARS") == 5) years.push_back(5);
  std::vector<Figures> all;
  Figures firstOfAYear;
  for (int y : years) {
    const QString path = dir.filePath(QStringLiteral("documents/shop-%1.db").arg(y));
    testsupport::ShopHistory h;
    h.days = 365 * y;
    h.orders = 30000 * y;
    QElapsedTimer seeding;
    seeding.start();
    {
      db::AppDatabase d(db::Connection::file(path));
      testsupport::seedShopHistory(d, h);
      catalogue(d);
    }
    std::printf("seeded %d year(s) in %.1f s\n", y, double(seeding.elapsed()) / 1000);
    std::fflush(stdout);
    all.push_back(measure(path, fake));
    if (y == 1) firstOfAYear = firstStart(path);
  }
  std::printf("\n%-58s", "step (ms)");
  for (int y : years) std::printf(" %12s", y == 0 ? "no history" : (std::to_string(y) + (y == 1 ? " year" : " years")).c_str());
  std::printf("\n");
  for (const auto& [step, ms] : all.front()) {
    std::printf("%-58s", step.c_str());
    for (const Figures& f : all) std::printf(" %12.2f", f.at(step));
    std::printf("\n");
  }
  for (const auto& [step, ms] : firstOfAYear) std::printf("%-58s %12s %12.2f\n", step.c_str(), "", ms);
  fake.stop();
  return 0;
}
