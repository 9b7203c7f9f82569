// Catalogue download: 100 000 products, prices and stock rows served by the
// fake back end, downloaded into a fresh database by the synchronisation
// (HTTP, JSON, fromJson/toCompanion, one upsert batch per entity), against
// the physical limit in the same run: the same answers fetched over HTTP,
// parsed and inserted with bare prepared statements in one transaction each.
#include "backend/http_client.h"
#include "backend/sync/catalogue_download.h"
#include "backend/sync/sync_store.h"
#include "db/app_database.h"
#include "fake_backend.h"
#include "platform/local_time_zone.h"
#include "sync_routes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <optional>

namespace {

// SYNC_DOWNLOAD_ROWS sets a smaller catalogue for a quick run.
int rowCount() {
  const int rows = qEnvironmentVariableIntValue("SYNC_DOWNLOAD_ROWS");
  return rows > 0 ? rows : 100000;
}
const int kRows = rowCount();
double gOursSeconds = 0;
double gBareSeconds = 0;
double gOursProductsSeconds = 0;
long gPeakAfterBareKiB = 0;
long gPeakAfterOursKiB = 0;

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Entity {
  const char* key;
  const char* endpoint;
  const db::TableSpec* decl;
};

std::vector<Entity> entities() {
  return {{"Producto", "productos", &db::ProductosColumns::decl()},
          {"Precio", "precios", &db::PreciosColumns::decl()},
          {"StockData", "existencias", &db::StockColumns::decl()}};
}

void serveCatalogue(fakebackend::SyncRoutes& routes) {
  const QDateTime now = QDateTime::currentDateTime();
  fakebackend::Json products = fakebackend::Json::array();
  fakebackend::Json prices = fakebackend::Json::array();
  fakebackend::Json stock = fakebackend::Json::array();
  for (int i = 0; i < kRows; ++i) {
    const QString code = QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
    products.push_back(db::Producto{.empresaId = "001", .producto = code, .descripcion = "Producto " + code,
                                    .descripfab = "Fabricante", .tipoinv = "01", .clase = "A", .marca = "Marca",
                                    .medida = "UN", .impuesto = "S", .codbarra = "786" + code, .factor = 12,
                                    .archivoImagen = 0, .estado = "A", .updatedAt = now}
                           .toJson());
    prices.push_back(db::Precio{.empresaId = "001", .producto = code, .codigo = "PVP", .descripcion = "Público",
                                .precio = 1.25 + i % 100, .descto = 0, .updatedAt = now}
                         .toJson());
    stock.push_back(db::StockData{.empresaId = "001", .producto = code, .bodega = "01", .ubicacion = "A1",
                                  .existencia = double(i % 50), .costounit = 0.8, .costototal = 8,
                                  .fechacompra = "2025-01-01", .updatedAt = now}
                        .toJson());
  }
  routes.setRecords("productos", products);
  routes.setRecords("precios", prices);
  routes.setRecords("existencias", stock);
}

// Runs a task to its end; a failure ends the benchmark with its message instead of waiting for ever.
void await(QCoro::Task<void> task) {
  bool done = false;
  std::exception_ptr failure;
  auto run = [](QCoro::Task<void> t, bool& fin, std::exception_ptr& error) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      error = std::current_exception();
    }
    fin = true;
  };
  auto running = run(std::move(task), done, failure);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  if (failure) std::rethrow_exception(failure);
}

// A fresh database file with the whole schema.
QString freshDatabase(const QTemporaryDir& dir, const char* name) {
  const QString path = dir.filePath(QString::fromUtf8(name));
  QFile::remove(path);
  db::AppDatabase database(db::Connection::file(path));
  database.ensureOpen();
  return path;
}

// Binds one JSON value by the column's type, as the layer stores it.
void bind(sqlite3_stmt* stmt, int index, const db::ColumnSpec& column, const nlohmann::ordered_json& value) {
  switch (column.type) {
    case db::ColType::Text: {
      const auto& text = value.get_ref<const std::string&>();
      sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
      break;
    }
    case db::ColType::Real:
      sqlite3_bind_double(stmt, index, value.get<double>());
      break;
    case db::ColType::DateTime:
      sqlite3_bind_int64(stmt, index, value.get<qint64>() / 1000);
      break;
    default:
      sqlite3_bind_int64(stmt, index, value.get<qint64>());
      break;
  }
}

void bareDownload(const fakebackend::FakeBackend& fake, const QString& path) {
  sqlite3* handle = nullptr;
  sqlite3_open(path.toUtf8().constData(), &handle);
  httplib::Client client(fake.host(), fake.port());
  for (const Entity& entity : entities()) {
    auto answer = client.Get(std::string(fakebackend::kServicePrefix) + "/CatalogosService/" + entity.endpoint);
    const auto body = nlohmann::ordered_json::parse(answer->body);
    std::string sql = "INSERT INTO \"" + entity.decl->sqlNameUtf8 + "\" (";
    std::string marks;
    for (size_t i = 0; i < entity.decl->columns.size(); ++i) {
      sql += (i ? ", \"" : "\"") + entity.decl->columns[i].sqlNameUtf8 + "\"";
      marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr);
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& record : body["registros"]) {
      for (size_t i = 0; i < entity.decl->columns.size(); ++i) {
        const db::ColumnSpec& column = entity.decl->columns[i];
        bind(stmt, int(i) + 1, column, record[column.fieldName.toStdString()]);
      }
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(handle);
}

void oursDownload(const fakebackend::FakeBackend& fake, const QString& path) {
  auto database = std::make_shared<db::AppDatabase>(db::Connection::file(path));
  backend::BaseOptions options;
  options.baseUrl = QString::fromStdString(fake.baseUrl());
  options.connectTimeout = options.sendTimeout = options.receiveTimeout = backend::Millis(40000);
  backend::HttpClient http(options);
  backend::SyncStore store(*database);
  backend::CatalogueDownload download(http, store, [] {});
  for (const Entity& entity : entities()) {
    QElapsedTimer timer;
    timer.start();
    await(download.syncTabla(std::nullopt, backend::obtenerConfigTabla(QString::fromUtf8(entity.key))));
    if (QLatin1String(entity.key) == QLatin1String("Producto")) gOursProductsSeconds = timer.nsecsElapsed() / 1e9;
  }
}

qint64 rowsIn(const QString& path) {
  db::AppDatabase database(db::Connection::file(path));
  qint64 total = 0;
  for (const char* table : {"productos", "precios", "stock"}) {
    total += database.rawSelectSingle(QStringLiteral("SELECT COUNT(*) AS c FROM %1").arg(table)).read<qint64>("c");
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  platform::keepLocalTimeZone();  // as the application module does at start
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  fakebackend::FakeBackend fake;
  if (!fake.start("127.0.0.2")) {
    std::fprintf(stderr, "sync_download: cannot start the fake back end\n");
    return 1;
  }
  fakebackend::SyncRoutes routes(fake);
  serveCatalogue(routes);

  benchmark::RegisterBenchmark("sync_download/bare_http_parse_insert", [&](benchmark::State& state) {
    for (auto _ : state) {
      state.PauseTiming();
      const QString path = freshDatabase(dir, "bare.db");
      state.ResumeTiming();
      QElapsedTimer timer;
      timer.start();
      bareDownload(fake, path);
      gBareSeconds = timer.nsecsElapsed() / 1e9;
      state.PauseTiming();
      state.counters["rows"] = double(rowsIn(path));
      state.ResumeTiming();
    }
    gPeakAfterBareKiB = peakKiB();
  })->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

  benchmark::RegisterBenchmark("sync_download/sync_service", [&](benchmark::State& state) {
    for (auto _ : state) {
      state.PauseTiming();
      const QString path = freshDatabase(dir, "ours.db");
      state.ResumeTiming();
      QElapsedTimer timer;
      timer.start();
      oursDownload(fake, path);
      gOursSeconds = timer.nsecsElapsed() / 1e9;
      state.PauseTiming();
      state.counters["rows"] = double(rowsIn(path));
      state.ResumeTiming();
    }
    gPeakAfterOursKiB = peakKiB();
  })->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fake.stop();
  std::printf("sync_download: %d products, prices and stock rows each\n", kRows);
  std::printf("  bare (HTTP + parse + prepared inserts): %.3f s\n", gBareSeconds);
  std::printf("  synchronisation download:               %.3f s\n", gOursSeconds);
  std::printf("    of which the products:                 %.3f s (goal < 5 s)\n", gOursProductsSeconds);
  std::printf("  ratio: %.2f (goal <= 1.5)\n", gBareSeconds > 0 ? gOursSeconds / gBareSeconds : 0.0);
  std::printf("  peak memory: %.1f MiB after the bare run, %.1f MiB after the synchronisation\n",
              gPeakAfterBareKiB / 1024.0, gPeakAfterOursKiB / 1024.0);
  return 0;
}
