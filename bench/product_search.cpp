// Product search over 100 000 products in a fresh database: the till's search
// by text (the search statement, row reading and the product values) and the
// barcode lookup of the cart's barcode entry, each against a bare prepared
// sqlite3 statement running the same query on the same file in the same run.
// The ratio of the mean times is printed at the end.
#include "db/app_database.h"
#include "pos/barcode_entry.h"
#include "till/products/search_controller.h"
#include "till/products/search_query.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// PRODUCT_SEARCH_ROWS sets a smaller catalogue for a quick run.
int rowCount() {
  const int rows = qEnvironmentVariableIntValue("PRODUCT_SEARCH_ROWS");
  return rows > 0 ? rows : 100000;
}
const int kRows = rowCount();
const QString kEmpresa = QStringLiteral("001");
const QString kList = QStringLiteral("01");
const QString kWarehouse = QStringLiteral("01");

std::map<std::string, double> gMeanMs;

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
                                  .existencia = double(i % 50), .updatedAt = now}
                        .toCompanion());
  }
  database.batch([&](db::Batch& batch) {
    batch.upsertAll(database.productos(), products);
    batch.upsertAll(database.precios(), prices);
    batch.upsertAll(database.stock(), stock);
  });
}

// A bare statement: prepared once, bound and stepped to its end on each run.
class Bare {
 public:
  Bare(sqlite3* handle, const std::string& sql) { sqlite3_prepare_v2(handle, sql.c_str(), -1, &_stmt, nullptr); }
  ~Bare() { sqlite3_finalize(_stmt); }
  // Binds the values and reads every column of every row; yields the row count.
  int run(const std::vector<db::SqlValue>& args) {
    sqlite3_reset(_stmt);
    std::vector<std::string> texts;
    texts.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      const db::SqlValue& a = args[i];
      if (a.isText()) {
        texts.push_back(a.text().toStdString());
        sqlite3_bind_text(_stmt, int(i + 1), texts.back().c_str(), int(texts.back().size()), SQLITE_STATIC);
      } else if (a.isReal()) {
        sqlite3_bind_double(_stmt, int(i + 1), a.real());
      } else if (a.isInteger()) {
        sqlite3_bind_int64(_stmt, int(i + 1), a.integer());
      }
    }
    int rows = 0;
    while (sqlite3_step(_stmt) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(_stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(_stmt, c));
      ++rows;
    }
    return rows;
  }

 private:
  sqlite3_stmt* _stmt = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("search.db"));
  db::AppDatabase database(db::Connection::file(path));
  fill(database);
  sqlite3* handle = nullptr;
  sqlite3_open(path.toUtf8().constData(), &handle);

  struct TextCase {
    const char* name;
    const char* text;
  };
  const TextCase texts[] = {{"rare", "p04999"}, {"common", "producto"}};
  for (const TextCase& t : texts) {
    const till::SearchFilters filters{.searchText = QString::fromLatin1(t.text), .priceTo = 10000};
    const till::SearchQuery query = till::SearchQuery::build(filters, kEmpresa, kList, kWarehouse);
    auto bare = std::make_shared<Bare>(handle, query.sql.toStdString());
    const std::string bareName = std::string("search_text_") + t.name + "/bare_sqlite3";
    const std::string oursName = std::string("search_text_") + t.name + "/search";
    benchmark::RegisterBenchmark(bareName.c_str(), [bare, query](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(bare->run(query.args));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(oursName.c_str(), [&database, filters](benchmark::State& state) {
      for (auto _ : state) {
        benchmark::DoNotOptimize(till::SearchController::search(database, filters, kEmpresa, kList, kWarehouse));
      }
    })->Unit(benchmark::kMillisecond);
  }

  // The barcode entry tries the product code first, then the barcode: the
  // bare side runs the same two statements.
  auto byCode = std::make_shared<Bare>(handle, "SELECT * FROM productos WHERE empresa_id = ? AND producto = ? LIMIT 1");
  auto byBarcode = std::make_shared<Bare>(handle, "SELECT * FROM productos WHERE empresa_id = ? AND codbarra = ? LIMIT 1");
  benchmark::RegisterBenchmark("barcode_lookup/bare_sqlite3", [byCode, byBarcode](benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
      const db::SqlValue code = barcode((i++ * 7919) % kRows);
      if (byCode->run({kEmpresa, code}) == 0) benchmark::DoNotOptimize(byBarcode->run({kEmpresa, code}));
    }
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("barcode_lookup/barcode_entry", [&database](benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(pos::BarcodeEntry::lookup(database, kEmpresa, barcode((i++ * 7919) % kRows)));
    }
  })->Unit(benchmark::kMillisecond);

  class Collector : public benchmark::ConsoleReporter {
   public:
    void ReportRuns(const std::vector<Run>& runs) override {
      for (const Run& r : runs) gMeanMs[r.benchmark_name()] = r.GetAdjustedRealTime();  // in the runs' unit, ms
      ConsoleReporter::ReportRuns(runs);
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  sqlite3_close(handle);

  std::printf("product_search: %d products with a price and a stock row each\n", kRows);
  const std::pair<const char*, const char*> pairs[] = {
      {"search_text_rare/search", "search_text_rare/bare_sqlite3"},
      {"search_text_common/search", "search_text_common/bare_sqlite3"},
      {"barcode_lookup/barcode_entry", "barcode_lookup/bare_sqlite3"},
  };
  for (const auto& [ours, bare] : pairs) {
    const double o = gMeanMs[ours];
    const double b = gMeanMs[bare];
    std::printf("  %-32s %10.3f ms   bare %10.3f ms   ratio %.2f\n", ours, o, b, b > 0 ? o / b : 0.0);
  }
  return 0;
}
