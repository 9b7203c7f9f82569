// Product search over 100 000 products in a fresh database: the till's search
// by text (the search statement, row reading and the product values) and the
// order area's first page (ProductSearch::page) for a rare and a common term,
// and the barcode lookup of the cart's barcode entry,
// each against a bare prepared sqlite3 statement running the same statement
// on the same file in the same run; today's plain statement (every product
// read) is timed beside them. Then a whole scan: the code looked up, the line
// stored in the open sale and the cart screen repainted.
// The figures, their goals and the ratios are printed at the end.
#include "bench_support.h"
#include "widget_process.h"

#include "db/app_database.h"
#include "orders/product_search.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "pos/barcode_entry.h"
#include "pos/cart_controller.h"
#include "pos/cart_screen.h"
#include "till/products/search_controller.h"
#include "till/products/search_query.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// PRODUCT_SEARCH_ROWS sets a smaller catalogue for a quick run.
const int kRows = bench::rowCount("PRODUCT_SEARCH_ROWS", 100000);
const QString kEmpresa = QStringLiteral("001");
const QString kList = QStringLiteral("01");
const QString kWarehouse = QStringLiteral("01");

QString code(int i) { return QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')); }
QString barcode(int i) { return QStringLiteral("786") + code(i); }

void fill(db::AppDatabase& database) {
  const QDateTime now = QDateTime::currentDateTime();
  std::vector<db::ProductosCompanion> products;
  std::vector<db::PreciosCompanion> prices;
  std::vector<db::StockCompanion> stock;
  for (int i = 0; i < kRows; ++i) {
    const QString c = code(i);
    products.push_back(db::Producto{.empresaId = kEmpresa, .producto = c, .descripcion = "Producto " + c,
                                    .descripfab = "Fabricante", .tipoinv = "01", .clase = QStringLiteral("C%1").arg(i % 40),
                                    .marca = "Marca", .medida = "UN", .impuesto = "S", .codbarra = barcode(i),
                                    .factor = 12, .archivoImagen = 0, .estado = "A", .updatedAt = now.addSecs(-i)}
                           .toCompanion());
    prices.push_back(db::Precio{.empresaId = kEmpresa, .producto = c, .codigo = kList, .descripcion = "Público",
                                .precio = 1.25 + i % 100, .descto = 0, .updatedAt = now}
                         .toCompanion());
    stock.push_back(db::StockData{.empresaId = kEmpresa, .producto = c, .bodega = kWarehouse, .ubicacion = "A1",
                                  .existencia = i < 10 ? 1e9 : double(i % 50), .updatedAt = now}
                        .toCompanion());
  }
  database.batch([&](db::Batch& batch) {
    batch.upsertAll(database.productos(), products);
    batch.upsertAll(database.precios(), prices);
    batch.upsertAll(database.stock(), stock);
  });
}

}  // namespace

int main(int argc, char** argv) {
  bench::WidgetProcess process(argc, argv);

  const QString path = QDir(process.home.path()).filePath(QStringLiteral("search.db"));
  auto database = std::make_shared<db::AppDatabase>(db::Connection::file(path));
  fill(*database);
  sqlite3* handle = nullptr;
  sqlite3_open(path.toUtf8().constData(), &handle);

  struct TextCase {
    const char* name;
    const char* text;
  };
  const TextCase texts[] = {{"rare", "p04999"}, {"common", "producto"}};
  for (const TextCase& t : texts) {
    const till::SearchFilters filters{.searchText = QString::fromLatin1(t.text), .priceTo = 10000};
    const db::ProductTextFilter text =
        db::ProductTextSearch::filter(*database, filters.searchText, db::SearchWildcards::Literal);
    const till::SearchQuery query = till::SearchQuery::build(filters, kEmpresa, kList, kWarehouse, text);
    const till::SearchQuery plain = till::SearchQuery::build(filters, kEmpresa, kList, kWarehouse);
    auto bare = std::make_shared<bench::Bare>(handle, query.sql.toStdString());
    auto bareToday = std::make_shared<bench::Bare>(handle, plain.sql.toStdString());
    const std::string prefix = std::string("search_text_") + t.name;
    benchmark::RegisterBenchmark((prefix + "/bare_sqlite3").c_str(), [bare, query](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(bare->run(query.args));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "/plain_statement").c_str(), [bareToday, plain](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(bareToday->run(plain.args));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "/search").c_str(), [database, filters](benchmark::State& state) {
      for (auto _ : state) {
        benchmark::DoNotOptimize(till::SearchController::search(*database, filters, kEmpresa, kList, kWarehouse));
      }
    })->Unit(benchmark::kMillisecond);
  }

  // The order area's first page for the same terms, through the search the
  // products flow runs on its worker.
  const orders::ProductScope scope{.empresa = kEmpresa, .tipoPrecio = kList, .bodega = kWarehouse};
  for (const TextCase& t : texts) {
    const QString text = QString::fromLatin1(t.text);
    const orders::ProductQuery query =
        orders::ProductSearch::statement(*database, scope, text, orders::ProductSearch::kPageSize, 0);
    auto bare = std::make_shared<bench::Bare>(handle, query.sql.toStdString());
    const std::string prefix = std::string("orders_page_") + t.name;
    benchmark::RegisterBenchmark((prefix + "/bare_sqlite3").c_str(), [bare, query](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(bare->run(query.args));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "/page").c_str(), [database, scope, text](benchmark::State& state) {
      for (auto _ : state) {
        benchmark::DoNotOptimize(
            orders::ProductSearch::page(*database, scope, text, orders::ProductSearch::kPageSize, 0));
      }
    })->Unit(benchmark::kMillisecond);
  }

  // The barcode entry tries the product code first, then the barcode: the
  // bare side runs the same two statements.
  auto byCode = std::make_shared<bench::Bare>(handle, "SELECT * FROM productos WHERE empresa_id = ? AND producto = ? LIMIT 1");
  auto byBarcode = std::make_shared<bench::Bare>(handle, "SELECT * FROM productos WHERE empresa_id = ? AND codbarra = ? LIMIT 1");
  benchmark::RegisterBenchmark("barcode_lookup/bare_sqlite3", [byCode, byBarcode](benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
      const db::SqlValue code = barcode((i++ * 7919) % kRows);
      if (byCode->run({kEmpresa, code}) == 0) benchmark::DoNotOptimize(byBarcode->run({kEmpresa, code}));
    }
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("barcode_lookup/barcode_entry", [database](benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(pos::BarcodeEntry::lookup(*database, kEmpresa, barcode((i++ * 7919) % kRows)));
    }
  })->Unit(benchmark::kMillisecond);

  // The order area's scan: the first product whose code begins with the code
  // scanned, for codes of the catalogue and for codes it does not hold.
  benchmark::RegisterBenchmark("orders_code_lookup/first_by_code", [database, scope](benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
      const int n = (i++ * 7919) % kRows;
      const QString scanned = n % 2 ? code(n) : QStringLiteral("X") + code(n);
      benchmark::DoNotOptimize(orders::ProductSearch::firstByCode(*database, scope, scanned));
    }
  })->Unit(benchmark::kMillisecond);

  // A scan as the cashier makes it: the barcode field's Enter on the cart
  // screen, which looks the code up, stores the line in the open sale and
  // shows it on the screen, then the screen's paint. Five products take turns.
  auto& locator = platform::ServiceLocator::instance();
  locator.put<db::AppDatabase>(database, {.permanent = true});
  locator.put<platform::Notices>(std::make_shared<bench::QuietNotices>(), {.permanent = true});
  pos::CartScreen screen;
  screen.resize(1280, 720);
  screen.show();
  auto* field = screen.findChild<QLineEdit*>(QStringLiteral("barcodeField"));
  benchmark::RegisterBenchmark("barcode_scan_to_cart/scan_store_repaint", [&screen, field](benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
      field->setText(barcode(i++ % 5));
      screen.submitBarcode();
      QCoreApplication::processEvents();
      screen.repaint();
    }
  })->Unit(benchmark::kMillisecond);

  bench::Figures reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::map<std::string, double>& meanMs = reporter.real;  // ms
  benchmark::Shutdown();
  sqlite3_close(handle);

  std::printf("product_search: %d products with a price and a stock row each\n", kRows);
  struct Figure {
    const char* ours;
    const char* bare;
    const char* goal;
  };
  const Figure figures[] = {
      {"search_text_rare/search", "search_text_rare/bare_sqlite3", "< 20 ms"},
      {"search_text_common/search", "search_text_common/bare_sqlite3", "< 20 ms"},
      {"orders_page_rare/page", "orders_page_rare/bare_sqlite3", "< 20 ms"},
      {"orders_page_common/page", "orders_page_common/bare_sqlite3", "< 20 ms"},
      {"barcode_lookup/barcode_entry", "barcode_lookup/bare_sqlite3", "< 1 ms"},
  };
  for (const Figure& f : figures) {
    const double o = meanMs[f.ours];
    const double b = meanMs[f.bare];
    std::printf("  %-30s %9.3f ms (goal %s)   bare %9.3f ms   ratio %.2f\n", f.ours, o, f.goal, b, b > 0 ? o / b : 0.0);
  }
  for (const char* name : {"search_text_rare/plain_statement", "search_text_common/plain_statement"}) {
    std::printf("  %-30s %9.3f ms (every product read, as before the search table)\n", name, meanMs[name]);
  }
  std::printf("  %-30s %9.3f ms (goal < 1 ms; half the codes are not in the catalogue)\n",
              "orders_code_lookup/first_by_code", meanMs["orders_code_lookup/first_by_code"]);
  std::printf("  %-30s %9.3f ms (goal < 5 ms)\n", "barcode_scan_to_cart", meanMs["barcode_scan_to_cart/scan_store_repaint"]);
  locator.reset();
  return 0;
}
