// Catalogue download: 100 000 products, prices and stock rows served by the
// fake back end, downloaded into a fresh database by the synchronisation
// (HTTP, the answer read as a stream of records and written in chunks on the
// synchronisation's worker), against the physical limit in the same run: the
// same answers fetched over HTTP, parsed whole and inserted into the bare
// tables (no index, no search table) with prepared statements, one
// transaction each.
//
// The fake back end runs in a child process, so that this process's memory is
// the download's own. Printed: the whole download and its ratio to the bare
// one, the products' part, the peak memory of each, and the longest the UI
// thread went without running a 10 ms timer during the download.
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
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

// SYNC_DOWNLOAD_ROWS sets a smaller catalogue for a quick run.
int rowCount() {
  const int rows = qEnvironmentVariableIntValue("SYNC_DOWNLOAD_ROWS");
  return rows > 0 ? rows : 100000;
}
const int kRows = rowCount();
std::string gHost = "127.0.0.2";
int gPort = 0;

double gOursSeconds = 0;
double gBareSeconds = 0;
double gOursProductsSeconds = 0;
double gLongestUiGapMs = 0;
QString gLongestUiGapWhere;  // the entity and how many of its rows were stored when it ended
long gPeakOursKiB = 0;
long gPeakBareKiB = 0;
long gBaseKiB = 0;

// VmHWM (peak) or VmRSS of this process, in KiB.
long statusKiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(int(strlen(field))).trimmed().split(' ').front().toLong();
  }
  return 0;
}
// Makes the peak start again from the present size.
void resetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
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

// The child: the fake back end with the three answers, until the parent closes `hold`.
[[noreturn]] void serveCatalogue(int portPipe, int hold) {
  fakebackend::FakeBackend fake;
  if (!fake.start(gHost)) _exit(1);
  fakebackend::SyncRoutes routes(fake);
  const QDateTime now = QDateTime::currentDateTime();
  {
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
  const int port = fake.port();
  if (write(portPipe, &port, sizeof port) != sizeof port) _exit(1);
  char byte;
  while (read(hold, &byte, 1) > 0) {
  }
  fake.stop();
  _exit(0);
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
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QString::fromLatin1(suffix));
  db::AppDatabase database(db::Connection::file(path));
  database.ensureOpen();
  return path;
}

// A fresh database file with the three tables alone.
QString bareTables(const QTemporaryDir& dir, const char* name) {
  const QString path = dir.filePath(QString::fromUtf8(name));
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QString::fromLatin1(suffix));
  sqlite3* handle = nullptr;
  sqlite3_open(path.toUtf8().constData(), &handle);
  for (const Entity& entity : entities()) sqlite3_exec(handle, entity.decl->createStatement().c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(handle);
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

void bareDownload(const QString& path) {
  sqlite3* handle = nullptr;
  sqlite3_open(path.toUtf8().constData(), &handle);
  httplib::Client client(gHost, gPort);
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

void oursDownload(const QString& path) {
  auto database = std::make_shared<db::AppDatabase>(db::Connection::file(path));
  backend::BaseOptions options;
  options.baseUrl = QStringLiteral("http://%1:%2%3/").arg(QString::fromStdString(gHost)).arg(gPort).arg(fakebackend::kServicePrefix);
  options.connectTimeout = options.sendTimeout = options.receiveTimeout = backend::Millis(40000);
  backend::HttpClient http(options);
  backend::SyncStore store(*database);
  backend::CatalogueDownload download(http, store, [] {});
  QString phase;
  qint64 storedRows = 0;
  download.setChunkStored([&](const QString&, qint64 rows) { storedRows = rows; });
  // The UI thread's pulse: the longest wait between two ticks of a 10 ms timer.
  QElapsedTimer pulse;
  pulse.start();
  qint64 last = 0;
  qint64 longest = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = pulse.nsecsElapsed();
    if (now - last > longest) {
      longest = now - last;
      gLongestUiGapWhere = QStringLiteral("%1, %2 rows stored").arg(phase).arg(storedRows);
    }
    last = now;
  });
  tick.start();
  for (const Entity& entity : entities()) {
    QElapsedTimer timer;
    timer.start();
    phase = QString::fromUtf8(entity.endpoint);
    storedRows = 0;
    await(download.syncTabla(std::nullopt, backend::obtenerConfigTabla(QString::fromUtf8(entity.key))));
    if (QLatin1String(entity.key) == QLatin1String("Producto")) gOursProductsSeconds = timer.nsecsElapsed() / 1e9;
  }
  tick.stop();
  longest = std::max(longest, pulse.nsecsElapsed() - last);
  gLongestUiGapMs = longest / 1e6;
}

qint64 rowsIn(const QString& path) {
  sqlite3* handle = nullptr;
  sqlite3_open(path.toUtf8().constData(), &handle);
  qint64 total = 0;
  for (const char* table : {"productos", "precios", "stock"}) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, (std::string("SELECT COUNT(*) FROM ") + table).c_str(), -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) total += sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(handle);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  platform::keepLocalTimeZone();  // as the application module does at start
  int portPipe[2];
  int hold[2];
  if (pipe(portPipe) != 0 || pipe(hold) != 0) return 1;
  const pid_t server = fork();
  if (server == 0) {
    close(portPipe[0]);
    close(hold[1]);
    serveCatalogue(portPipe[1], hold[0]);
  }
  close(portPipe[1]);
  close(hold[0]);
  if (server < 0 || read(portPipe[0], &gPort, sizeof gPort) != sizeof gPort) {
    std::fprintf(stderr, "sync_download: cannot start the fake back end\n");
    return 1;
  }

  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  gBaseKiB = statusKiB("VmRSS:");

  benchmark::RegisterBenchmark("sync_download/sync_service", [&](benchmark::State& state) {
    for (auto _ : state) {
      state.PauseTiming();
      const QString path = freshDatabase(dir, "ours.db");
      resetPeak();
      state.ResumeTiming();
      QElapsedTimer timer;
      timer.start();
      oursDownload(path);
      gOursSeconds = timer.nsecsElapsed() / 1e9;
      state.PauseTiming();
      gPeakOursKiB = statusKiB("VmHWM:");
      state.counters["rows"] = double(rowsIn(path));
      state.ResumeTiming();
    }
  })->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

  benchmark::RegisterBenchmark("sync_download/bare_http_parse_insert", [&](benchmark::State& state) {
    for (auto _ : state) {
      state.PauseTiming();
      const QString path = bareTables(dir, "bare.db");
      resetPeak();
      state.ResumeTiming();
      QElapsedTimer timer;
      timer.start();
      bareDownload(path);
      gBareSeconds = timer.nsecsElapsed() / 1e9;
      state.PauseTiming();
      gPeakBareKiB = statusKiB("VmHWM:");
      state.counters["rows"] = double(rowsIn(path));
      state.ResumeTiming();
    }
  })->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  close(hold[1]);
  int status = 0;
  waitpid(server, &status, 0);

  std::printf("sync_download: %d products, prices and stock rows each\n", kRows);
  std::printf("  bare (HTTP + whole parse + prepared inserts, bare tables): %.3f s\n", gBareSeconds);
  std::printf("  synchronisation download:                                 %.3f s\n", gOursSeconds);
  std::printf("    of which the products:                     %.3f s (goal < 1.2 s)\n", gOursProductsSeconds);
  std::printf("  ratio: %.2f (goal <= 1.2)\n", gBareSeconds > 0 ? gOursSeconds / gBareSeconds : 0.0);
  std::printf("  peak memory: %.1f MiB during the synchronisation (goal < 250 MiB), %.1f MiB during the bare run"
              " (%.1f MiB before either)\n",
              gPeakOursKiB / 1024.0, gPeakBareKiB / 1024.0, gBaseKiB / 1024.0);
  std::printf("  longest UI-thread pause during the download: %.1f ms (goal <= 50 ms), ended during %s\n",
              gLongestUiGapMs, qPrintable(gLongestUiGapWhere));
  return 0;
}
