// Catalogue download: 100 000 products, prices and stock rows served by the
// fake back end, downloaded into a fresh database by the synchronisation
// (HTTP, the answer read as a stream of records and written in chunks on the
// synchronisation's worker), against the physical limit in the same run: the
// same answers fetched over HTTP, parsed whole and inserted into the bare
// tables (no index, no search table) with prepared statements, one
// transaction each.
//
// The same download once more while the till sells on the UI thread, through
// the program's own cart and commit: a timer writes a cart line every 20 ms
// and commits the sale with two payments every 200 ms. Each write's wait (the
// time the UI thread spends in it) is kept; the same writes with no download
// give the floor.
//
// The fake back end runs in a child process, so that this process's memory is
// the download's own. Printed: the whole download and its ratio to the bare
// one, the products' part, the peak memory of each, the longest the UI thread
// went without running a 10 ms timer during the download, the download's time
// with the sales against without, and the count, median, 99th percentile and
// maximum of the writes' waits and their failures, each write also split
// into its wait at the write gate, its statements and its flush (timed by a
// VFS over the default one), beside the same split with no download; after
// each run with the till, a check that the download is whole, which ends the
// benchmark loudly otherwise. Each download runs
// SYNC_DOWNLOAD_REPEATS times (3 unless set), the one alone and the one
// while selling in turn, the bare ones last: the times are the medians of
// the runs, the pauses and peaks the longest and highest, and the waits
// those of every run together (a single run on a machine whose speed
// wanders gave ratios off by half). Then the program runs itself again on
// two cores (CPUs 0 and 1, as `taskset -c 0,1` would) and prints those
// figures beside the first.
#include "backend/auth_storage.h"
#include "backend/http_client.h"
#include "backend/sync/catalogue_download.h"
#include "backend/sync/sync_store.h"
#include "db/app_database.h"
#include "db/write_gate.h"
#include "event_loop_pulse.h"
#include "fake_backend.h"
#include "platform/key_value_store.h"
#include "platform/local_time_zone.h"
#include "platform/notices.h"
#include "platform/paths.h"
#include "platform/service_locator.h"
#include "pos/cart_controller.h"
#include "pos/checkout/sale_commit.h"
#include "pos/till_products.h"
#include "support/flush_watch.h"
#include "sync_routes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace {

// SYNC_DOWNLOAD_ROWS sets a smaller catalogue for a quick run.
int rowCount() {
  const int rows = qEnvironmentVariableIntValue("SYNC_DOWNLOAD_ROWS");
  return rows > 0 ? rows : 100000;
}
const int kRows = rowCount();
int repeatCount() {
  const int repeats = qEnvironmentVariableIntValue("SYNC_DOWNLOAD_REPEATS");
  return repeats > 0 ? repeats : 3;
}
const int kRepeats = repeatCount();
std::string gHost = "127.0.0.2";
int gPort = 0;

// Set in the run on two cores: it prints its figures as one line for the first run.
constexpr const char* kTwoCoresVariable = "SYNC_DOWNLOAD_ON_TWO_CORES";
constexpr const char* kFiguresLine = "sync_download figures:";

// Every figure of a run by name (seconds, milliseconds, KiB, counts).
std::map<std::string, double> gFigures;
// Per run: the entity and how many of its rows were stored when its longest UI-thread pause ended.
std::map<std::string, QString> gLongestUiGapWhere;

// The till's writes of every run of one kind together: each one whole, and
// every write's wait at the gate, its statements and its flush.
struct Waits {
  std::vector<double> lines;
  std::vector<double> sales;
  std::vector<double> gate;
  std::vector<double> statements;
  std::vector<double> flush;
  int failures = 0;
};
std::map<std::string, Waits> gWaits;

// VmHWM (peak) or VmRSS of this process, in KiB.
long statusKiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(int(strlen(field))).trimmed().split(' ').front().toLong();
  }
  return 0;
}
// Makes the peak start again from the present size, what the allocator
// keeps of earlier runs given back first.
void resetPeak() {
  malloc_trim(0);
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
  // Waits for events as the program's event loop does, not spinning: on
  // two cores a spinning UI thread takes a core from the download.
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

// The till of the sales: company "001", till "001" of the cashier "bench",
// five products with a price and stock that the download does not touch.
const QString kEmpresa = QStringLiteral("001");
const QString kLista = QStringLiteral("01");
const QString kBodega = QStringLiteral("01");

void seedTill(db::AppDatabase& database) {
  const QDateTime now = QDateTime::currentDateTime();
  database.transaction([&] {
    database.upsert(database.cajas(), db::Caja{.empresaId = kEmpresa, .caja = "001", .tipotrx = "FA", .bodega = kBodega,
                                               .porcentajeIva = 15, .tipoPrecio = kLista, .updatedAt = now}
                                          .toCompanion());
    db::UsuariosCompanion user;
    user.login = QStringLiteral("bench");
    user.nombres = user.apellidos = user.pin = user.telefono = user.vendedor = user.supervisor = QStringLiteral("x");
    user.caja = QStringLiteral("001");
    user.empresaId = kEmpresa;
    user.archivoImagen = qint64(0);
    user.updatedAt = now;
    database.upsert(database.usuarios(), user);
    for (const auto& [codigo, indicador] : {std::pair{"EF", "E"}, std::pair{"TC", "T"}}) {
      database.upsert(database.formasPago(), db::FormasPagoData{.empresaId = kEmpresa, .codigo = codigo,
                                                                .descripcion = codigo, .indicador = indicador,
                                                                .estado = "A", .updatedAt = now}
                                                 .toCompanion());
    }
    for (int i = 1; i <= 5; ++i) {
      const QString code = QStringLiteral("V%1").arg(i);
      database.upsert(database.productos(), db::Producto{.empresaId = kEmpresa, .producto = code,
                                                         .descripcion = "Venta " + code, .clase = "A", .medida = "UN",
                                                         .impuesto = "S", .factor = 1, .estado = "A", .updatedAt = now}
                                                .toCompanion());
      database.upsert(database.precios(), db::Precio{.empresaId = kEmpresa, .producto = code, .codigo = kLista,
                                                     .descripcion = "P", .precio = 1.5 * i, .updatedAt = now}
                                              .toCompanion());
      database.upsert(database.stock(), db::StockData{.empresaId = kEmpresa, .producto = code, .bodega = kBodega,
                                                      .existencia = 1e9, .updatedAt = now}
                                            .toCompanion());
    }
  });
}

class QuietNotices : public platform::Notices {
 public:
  void show(const platform::Notice&) override {}
};

// The count, median, 99th percentile and maximum of waits, in ms, into the figures under `name`.
void keepWaits(const std::string& name, std::vector<double> waits) {
  std::sort(waits.begin(), waits.end());
  const auto at = [&](double q) {
    return waits.empty() ? 0.0 : waits[std::min(waits.size() - 1, size_t(std::ceil(q * double(waits.size())) - 1))];
  };
  gFigures[name + ".count"] = double(waits.size());
  gFigures[name + ".median"] = at(0.5);
  gFigures[name + ".p99"] = at(0.99);
  gFigures[name + ".max"] = waits.empty() ? 0.0 : waits.back();
}

// A cashier on the UI thread: every 20 ms a cart line of the open sale, and
// every tenth time the sale committed with two payments (card and cash),
// through the program's cart controller and commit. Each write's wait, and
// each failure (a write that threw, or was refused), is kept.
class Till {
 public:
  explicit Till(db::AppDatabase& database) : _cart(database) {
    seedTill(database);
    const auto& t = database.productos();
    for (const db::Producto& row : database.select(t).where(t.producto.like(QStringLiteral("V%"))).get()) {
      _products.push_back(pos::TillProducts::build(database, kEmpresa, row, kLista, kBodega));
    }
    _cart.fetchData();
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(20);
    QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
  }
  void start() { _timer.start(); }
  void stop() { _timer.stop(); }
  // Into the waits of the kind `name`.
  void keep(const std::string& name) const {
    Waits& waits = gWaits[name];
    waits.lines.insert(waits.lines.end(), _lineWaits.begin(), _lineWaits.end());
    waits.sales.insert(waits.sales.end(), _saleWaits.begin(), _saleWaits.end());
    for (const auto& [into, from] : {std::pair{&waits.gate, &_split.gate}, std::pair{&waits.statements, &_split.statements},
                                     std::pair{&waits.flush, &_split.flush}}) {
      into->insert(into->end(), from->begin(), from->end());
    }
    waits.failures += _failures;
  }

 private:
  void tick() {
    QElapsedTimer wait;
    wait.start();
    const auto gateBefore = db::WriteGate::waitedOnThisThread();
    const auto flushBefore = testsupport::FlushWatch::flushedOnThisThread();
    const bool commit = ++_ticks % 10 == 0;
    bool done = false;
    try {
      if (commit) {
        const double total = _cart.totalVenta();
        const double card = std::floor(total / 2);
        const auto outcome = pos::SaleCommit::commit(
            _cart, {.pagos = {{QStringLiteral("TC"), QStringLiteral("Tarjeta"), card}}, .cash = total - card, .total = total});
        done = outcome.result == pos::SaleCommit::Result::committed;
        if (done) _cart.clearCart();
      } else {
        done = _cart.agregarProductoAlCarrito(_products[_ticks % _products.size()], pos::Cart::fraccion(), 1);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "sync_download: a write of the till failed: %s\n", e.what());
    }
    const double whole = wait.nsecsElapsed() / 1e6;
    const double gate = std::chrono::duration<double, std::milli>(db::WriteGate::waitedOnThisThread() - gateBefore).count();
    const double flush =
        std::chrono::duration<double, std::milli>(testsupport::FlushWatch::flushedOnThisThread() - flushBefore).count();
    (commit ? _saleWaits : _lineWaits).push_back(whole);
    _split.gate.push_back(gate);
    _split.flush.push_back(flush);
    _split.statements.push_back(std::max(0.0, whole - gate - flush));
    if (!done) ++_failures;
  }
  struct Split {
    std::vector<double> gate, statements, flush;
  } _split;

  pos::CartController _cart;
  std::vector<pos::Product> _products;
  QTimer _timer;
  int _ticks = 0;
  int _failures = 0;
  std::vector<double> _lineWaits;
  std::vector<double> _saleWaits;
};

// The download of the three entities into `database`, the UI thread's longest
// pause under `name` + ".ui_pause_ms", the products' part under
// `name` + ".products_s"; with a till selling meanwhile when `till` is set.
void oursDownload(db::AppDatabase& database, const std::string& name, Till* till = nullptr) {
  backend::BaseOptions options;
  options.baseUrl = QStringLiteral("http://%1:%2%3/").arg(QString::fromStdString(gHost)).arg(gPort).arg(fakebackend::kServicePrefix);
  options.connectTimeout = options.sendTimeout = options.receiveTimeout = backend::Millis(40000);
  backend::HttpClient http(options);
  backend::SyncStore store(database);
  backend::CatalogueDownload download(http, store, [] {});
  QString phase;
  qint64 storedRows = 0;
  download.setChunkStored([&](const QString&, qint64 rows) { storedRows = rows; });
  // The UI thread's pulse: the longest wait between two ticks of a 10 ms timer.
  bench::UiPulse pulse(10, [&] {
    gLongestUiGapWhere[name] = QStringLiteral("%1, %2 rows stored").arg(phase).arg(storedRows);
  });
  pulse.start();
  if (till) till->start();
  for (const Entity& entity : entities()) {
    QElapsedTimer timer;
    timer.start();
    phase = QString::fromUtf8(entity.endpoint);
    storedRows = 0;
    await(download.syncTabla(std::nullopt, backend::obtenerConfigTabla(QString::fromUtf8(entity.key))));
    if (QLatin1String(entity.key) == QLatin1String("Producto")) gFigures[name + ".products_s"] = timer.nsecsElapsed() / 1e9;
  }
  if (till) till->stop();
  gFigures[name + ".ui_pause_ms"] = pulse.stop();
}

// The download stored whole beside the till's writes: every product, price
// and stock row of the answers, and a search table that passes its
// integrity check. Ends the benchmark loudly otherwise.
void checkDownloadWhole(db::AppDatabase& database) {
  QStringList broken;
  for (const char* table : {"productos", "precios", "stock"}) {
    const qint64 stored =
        database.rawSelectSingle(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE producto LIKE 'P%'").arg(QLatin1String(table)))
            .read<qint64>(QStringLiteral("n"));
    if (stored != kRows) broken << QStringLiteral("%1 of %2 rows of %3").arg(stored).arg(kRows).arg(QLatin1String(table));
  }
  try {
    database.rawExecute(QStringLiteral("INSERT INTO productos_busqueda(productos_busqueda, rank) VALUES('integrity-check', 1)"));
  } catch (const std::exception& e) {
    broken << QStringLiteral("the search table: ") + QString::fromUtf8(e.what());
  }
  if (broken.isEmpty()) return;
  std::fprintf(stderr, "sync_download: FAILED: the download stored beside the till is not whole: %s\n",
               qPrintable(broken.join(QStringLiteral("; "))));
  std::fflush(nullptr);
  std::_Exit(1);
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

// Runs `step` as one benchmark of one iteration: its time under `name` + ".s",
// the peak memory under `name` + ".peak_kib" and the rows it stored.
void registerRun(const std::string& name, const std::function<QString()> prepare,
                 const std::function<void(const QString&)> step) {
  benchmark::RegisterBenchmark(("sync_download/" + name).c_str(), [=](benchmark::State& state) {
    for (auto _ : state) {
      state.PauseTiming();
      const QString path = prepare();
      resetPeak();
      state.ResumeTiming();
      QElapsedTimer timer;
      timer.start();
      step(path);
      gFigures[name + ".s"] = timer.nsecsElapsed() / 1e9;
      state.PauseTiming();
      gFigures[name + ".peak_kib"] = double(statusKiB("VmHWM:"));
      gFigures[name + ".rows"] = double(rowsIn(path));
      state.counters["rows"] = gFigures[name + ".rows"];
      state.ResumeTiming();
    }
  })->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

double loadAverage() {
  QFile load(QStringLiteral("/proc/loadavg"));
  return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').front().toDouble() : 0.0;
}

// This program run again on CPUs 0 and 1 alone (its fake back end too); its
// figures, or none when it cannot run there.
std::optional<std::map<std::string, double>> figuresOnTwoCores(char** argv) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    CPU_SET(1, &cores);
    if (sched_setaffinity(0, sizeof cores, &cores) != 0) _exit(2);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    setenv(kTwoCoresVariable, "1", 1);
    execv("/proc/self/exe", argv);
    _exit(3);
  }
  close(out[1]);
  QByteArray printed;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, qsizetype(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  for (const QByteArray& line : printed.split('\n')) {
    if (!line.startsWith(kFiguresLine)) continue;
    std::map<std::string, double> figures;
    for (const QByteArray& pair : line.mid(qsizetype(strlen(kFiguresLine))).trimmed().split(' ')) {
      const qsizetype eq = pair.indexOf('=');
      if (eq > 0) figures[pair.left(eq).toStdString()] = pair.mid(eq + 1).toDouble();
    }
    return figures;
  }
  return std::nullopt;
}

// The figures of the runs of each kind as one: medians of the times and
// counts, the longest pause and the highest peak, and the waits of every run.
void gatherRuns() {
  for (const std::string kind : {"ours", "selling", "bare"}) {
    const auto runName = [&](int run) { return kind + "#" + std::to_string(run); };
    for (const auto& [suffix, worst] : {std::pair{".s", false}, std::pair{".products_s", false}, std::pair{".rows", false},
                                        std::pair{".ui_pause_ms", true}, std::pair{".peak_kib", true}}) {
      std::vector<double> values;
      for (int run = 1; run <= kRepeats; ++run) {
        if (const auto it = gFigures.find(runName(run) + suffix); it != gFigures.end()) values.push_back(it->second);
      }
      if (values.empty()) continue;
      std::sort(values.begin(), values.end());
      gFigures[kind + suffix] = worst ? values.back() : values[values.size() / 2];
    }
    // Where the longest pause of the kind's runs ended.
    const auto longest = gFigures.find(kind + ".ui_pause_ms");
    for (int run = 1; longest != gFigures.end() && run <= kRepeats; ++run) {
      if (gFigures[runName(run) + ".ui_pause_ms"] == longest->second) gLongestUiGapWhere[kind] = gLongestUiGapWhere[runName(run)];
    }
  }
  std::erase_if(gLongestUiGapWhere, [](const auto& entry) { return entry.first.find('#') != std::string::npos; });
  for (const auto& [name, waits] : gWaits) {
    keepWaits(name + ".lines", waits.lines);
    keepWaits(name + ".sales", waits.sales);
    std::vector<double> all = waits.lines;
    all.insert(all.end(), waits.sales.begin(), waits.sales.end());
    keepWaits(name + ".writes", all);
    keepWaits(name + ".gate", waits.gate);
    keepWaits(name + ".statements", waits.statements);
    keepWaits(name + ".flush", waits.flush);
    gFigures[name + ".failures"] = waits.failures;
  }
}

void printFigures(const std::optional<std::map<std::string, double>>& twoCores) {
  const auto ratioOf = [](std::map<std::string, double>& f, const std::string& of, const std::string& to) {
    f[of + "/" + to] = f[to + ".s"] > 0 ? f[of + ".s"] / f[to + ".s"] : 0.0;
  };
  std::map<std::string, double> second = twoCores.value_or(std::map<std::string, double>{});
  for (auto* f : {&gFigures, &second}) {
    ratioOf(*f, "ours", "bare");
    ratioOf(*f, "selling", "ours");
  }
  const std::optional<std::map<std::string, double>> other = twoCores ? std::optional(second) : std::nullopt;
  const auto row = [&](const char* label, const std::string& name, double scale, const char* unit, const char* goal) {
    // Counts whole, ratios and the load with two decimals, the rest with three.
    const bool whole = name.ends_with(".count") || name.ends_with(".failures");
    const int decimals = whole ? 0 : (*unit ? 3 : 2);
    const auto value = [&](const std::map<std::string, double>& f) {
      const auto it = f.find(name);
      return it == f.end() ? QStringLiteral("-")
                           : QStringLiteral("%1 %2").arg(it->second * scale, 0, 'f', decimals).arg(QLatin1String(unit));
    };
    std::printf("  %-50s %15s %15s   %s\n", label, qPrintable(value(gFigures)),
                qPrintable(other ? value(*other) : QStringLiteral("(not run)")), goal);
  };
  std::printf("sync_download: %d products, prices and stock rows each; each download run %d times (times: the median;\n"
              "  pauses and peaks: the longest and highest; waits: those of every run)\n",
              kRows, kRepeats);
  std::printf("  %-50s %15s %15s\n", "", "all cores", "cores 0,1");
  row("machine load (1 min) at the start", "load", 1, "", "");
  row("bare (HTTP + whole parse + prepared inserts)", "bare.s", 1, "s", "");
  row("synchronisation download", "ours.s", 1, "s", "");
  row("  of which the products", "ours.products_s", 1, "s", "goal < 1.2 s");
  row("  ratio to bare", "ours/bare", 1, "", "goal <= 1.2");
  row("  peak memory", "ours.peak_kib", 1.0 / 1024, "MiB", "goal < 250 MiB");
  row("  longest UI-thread pause", "ours.ui_pause_ms", 1, "ms", "goal <= 50 ms");
  row("download while the till sells", "selling.s", 1, "s", "");
  row("  ratio to the download alone", "selling/ours", 1, "", "goal <= 1.3");
  row("  peak memory", "selling.peak_kib", 1.0 / 1024, "MiB", "goal < 250 MiB");
  row("  longest UI-thread pause", "selling.ui_pause_ms", 1, "ms", "goal <= 50 ms");
  for (const auto& [prefix, title] : {std::pair{std::string("selling"), "the till's writes during the download"},
                                      std::pair{std::string("floor"), "the same writes with no download (floor)"}}) {
    std::printf("  %s:\n", title);
    for (const auto& [kind, label] : {std::pair{".lines", "cart lines"}, std::pair{".sales", "sales with two payments"},
                                      std::pair{".writes", "all writes"}}) {
      const std::string base = prefix + kind;
      const bool goals = prefix == "selling" && std::string(kind) == ".writes";
      row((std::string("    ") + label + ", count").c_str(), base + ".count", 1, "", "");
      row("      median wait", base + ".median", 1, "ms", "");
      row("      99th percentile", base + ".p99", 1, "ms", goals ? "goal <= 20 ms" : "");
      row("      longest", base + ".max", 1, "ms", goals ? "goal <= 50 ms" : "");
    }
    for (const auto& [kind, label] : {std::pair{".gate", "each write's wait at the gate"},
                                      std::pair{".statements", "each write's statements"},
                                      std::pair{".flush", "each write's flush"}}) {
      std::printf("    %s:\n", label);
      row("      median", prefix + kind + ".median", 1, "ms", "");
      row("      99th percentile", prefix + kind + ".p99", 1, "ms", "");
      row("      longest", prefix + kind + ".max", 1, "ms", "");
    }
    row("    failures", prefix + ".failures", 1, "", prefix == "selling" ? "goal 0" : "");
  }
  row("the flush's 99th percentile during the download", "selling.flush.p99", 1, "ms", "");
  row("  the same writes' with no download", "floor.flush.p99", 1, "ms", "");
  for (const auto& [run, where] : gLongestUiGapWhere) {
    std::printf("  the longest UI-thread pause of the run \"%s\" (all cores) ended during %s\n", run.c_str(), qPrintable(where));
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::keepLocalTimeZone();  // as the application module does at start
  std::vector<char*> arguments(argv, argv + argc + 1);  // as given, for the run on two cores
  gFigures["load"] = loadAverage();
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
  // Every connection from here on: the flushes of the till's writes are timed.
  testsupport::FlushWatch flushes;
  // On disk, as the program's file is: a memory file system flushes nothing.
  QTemporaryDir dir;
  // The till's session lives in the key-value store of a home of the run's own.
  platform::Paths::setDocumentsDir(dir.filePath(QStringLiteral("documents")));
  platform::Paths::setAppSupportDir(dir.filePath(QStringLiteral("support")));
  platform::Paths::setConfigDir(dir.filePath(QStringLiteral("config")));
  platform::KeyValueStore::start();
  backend::AuthStorage::setUserData(nlohmann::ordered_json{{"ciadefault", "001"}, {"usr_id", "bench"}});
  platform::ServiceLocator::instance().put<platform::Notices>(std::make_shared<QuietNotices>(), {.permanent = true});
  gFigures["base_kib"] = double(statusKiB("VmRSS:"));

  for (int run = 1; run <= kRepeats; ++run) {
    const std::string number = "#" + std::to_string(run);
    registerRun("ours" + number, [&] { return freshDatabase(dir, "ours.db"); },
                [number](const QString& path) {
                  db::AppDatabase database(db::Connection::file(path));
                  oursDownload(database, "ours" + number);
                });
    registerRun("selling" + number,
                [&] {
                  const QString path = freshDatabase(dir, "selling.db");
                  // The floor: the till's writes with no download, on the same file.
                  db::AppDatabase database(db::Connection::file(path));
                  Till till(database);
                  till.start();
                  QElapsedTimer floor;
                  floor.start();
                  while (floor.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                  till.stop();
                  till.keep("floor");
                  return path;
                },
                [number](const QString& path) {
                  db::AppDatabase database(db::Connection::file(path));
                  Till till(database);
                  oursDownload(database, "selling" + number, &till);
                  till.keep("selling");
                  checkDownloadWhole(database);
                });
  }
  // Last: the whole answers it parses leave the process larger.
  for (int run = 1; run <= kRepeats; ++run) {
    registerRun("bare#" + std::to_string(run), [&] { return bareTables(dir, "bare.db"); },
                [](const QString& path) { bareDownload(path); });
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gatherRuns();
  close(hold[1]);
  int status = 0;
  waitpid(server, &status, 0);

  if (qEnvironmentVariableIsSet(kTwoCoresVariable)) {
    std::string line = kFiguresLine;
    for (const auto& [name, value] : gFigures) line += " " + name + "=" + std::to_string(value);
    std::printf("%s\n", line.c_str());
    return 0;
  }
  std::fflush(stdout);
  printFigures(figuresOnTwoCores(arguments.data()));
  return 0;
}
