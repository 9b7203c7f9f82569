// upsertAll of 100 000 ventasp1 rows in one batch through the typed layer,
// against a bare prepared "INSERT ... ON CONFLICT DO UPDATE" loop over the same
// rows in one transaction through the sqlite3 C API. Each run starts on a
// fresh file; the ratio of the best times is printed at the end.
#include "db/app_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// The row count for both benchmarks, also used for the items-processed figure and the closing
// line, so the two sides stay comparable.
constexpr int kRows = 100000;

struct PlainRow {  // the same values, already in the form sqlite3 binds
  std::string empresaId;
  qint64 id, linea;
  std::string producto;
  double cantidad;
  std::string fraccion;
  double precio, descuento, subtotal;
  int impuesto;
  double imptosvlr, total, numfra;
  std::string notas;
  qint64 updatedAt;
};

// Built once, on the first call, and then shared by reference. Both benchmarks call this before
// their loops, so building the rows is never timed.
const std::vector<db::Ventasp1Companion>& companions() {
  static const std::vector<db::Ventasp1Companion> rows = [] {
    std::vector<db::Ventasp1Companion> out;
    out.reserve(kRows);
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1714558530);
    for (int i = 0; i < kRows; ++i) {
      // 50 lines to each id: i = 49 gives id 1, linea 50, and i = 50 gives id 2, linea 1. The key
      // never repeats within the 100 000 rows, which end at id 2000.
      db::Ventasp1Companion c = db::Ventasp1Companion::insert(
          {.empresaId = "001", .id = 1 + i / 50, .linea = 1 + i % 50,
           .producto = QStringLiteral("PROD-%1").arg(i % 5000, 5, 10, QLatin1Char('0')), .updatedAt = when});
      c.cantidad = 1.0 + i % 7;
      c.fraccion = (i % 3) ? "F" : "C";
      c.precio = 2.5 + (i % 100) * 0.01;
      c.descuento = i % 4 == 0 ? 10.0 : 0.0;
      // For i = 8, cantidad is 2 and precio 2.58, so subtotal is 5.16 and total 5.16 * 1.12 =
      // 5.7792. The descuento of 10 takes no part in it.
      c.subtotal = c.cantidad.value() * c.precio.value();
      c.impuesto = i % 2 == 0;
      c.imptosvlr = c.subtotal.value() * 0.12;
      c.total = c.subtotal.value() * 1.12;
      c.numfra = 12.0;
      c.notas = QStringLiteral("nota %1").arg(i);
      out.push_back(std::move(c));
    }
    return out;
  }();
  return rows;
}

// Converts the shared rows ahead of the bare loop, so that turning QString into UTF-8 and dates
// into seconds adds nothing to the floor.
std::vector<PlainRow> plainRows() {
  std::vector<PlainRow> out;
  out.reserve(kRows);
  for (const auto& c : companions()) {
    // The values are matched to PlainRow's fields by position. Many neighbours are doubles, so a
    // swapped pair would still compile.
    out.push_back({c.empresaId.value().toStdString(), c.id.value(), c.linea.value(), c.producto.value().toStdString(),
                   c.cantidad.value(), c.fraccion.value().toStdString(), c.precio.value(), c.descuento.value(),
                   c.subtotal.value(), *c.impuesto.value() ? 1 : 0, c.imptosvlr.value(), c.total.value(),
                   c.numfra.value(), c.notas.value()->toStdString(), db::toUnixSeconds(c.updatedAt.value())});
  }
  return out;
}

// The maximum doubles as the mark of a benchmark that has not run; main checks for it before
// dividing.
double bestLayer = std::numeric_limits<double>::max();
double bestBare = std::numeric_limits<double>::max();

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_LayerUpsertAll(benchmark::State& state) {
  const auto& rows = companions();
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    // The file is new on each iteration and opened before the clock starts, so the figure holds
    // the batch alone, with no rows left from an earlier run.
    auto database = std::make_unique<db::AppDatabase>(db::Connection::file(dir.filePath("layer.db")));
    database->ensureOpen();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    database->batch([&](db::Batch& b) { b.upsertAll(database->ventasp1(), rows); });
    const double s = seconds(start);
    state.SetIterationTime(s);
    bestLayer = std::min(bestLayer, s);
    state.PauseTiming();
    // The database goes before `dir` leaves scope, so the file is no longer held by it when the
    // folder is removed.
    database.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Binds parameters base + 1 to base + 15, in the order of the column list in BM_BareSqliteLoop.
// SQLITE_STATIC makes sqlite3 keep pointers to the strings instead of copies, so `r` must outlive
// the step.
void bindRow(sqlite3_stmt* stmt, const PlainRow& r, int base) {
  sqlite3_bind_text(stmt, base + 1, r.empresaId.data(), int(r.empresaId.size()), SQLITE_STATIC);
  sqlite3_bind_int64(stmt, base + 2, r.id);
  sqlite3_bind_int64(stmt, base + 3, r.linea);
  sqlite3_bind_text(stmt, base + 4, r.producto.data(), int(r.producto.size()), SQLITE_STATIC);
  sqlite3_bind_double(stmt, base + 5, r.cantidad);
  sqlite3_bind_text(stmt, base + 6, r.fraccion.data(), int(r.fraccion.size()), SQLITE_STATIC);
  sqlite3_bind_double(stmt, base + 7, r.precio);
  sqlite3_bind_double(stmt, base + 8, r.descuento);
  sqlite3_bind_double(stmt, base + 9, r.subtotal);
  sqlite3_bind_int(stmt, base + 10, r.impuesto);
  sqlite3_bind_double(stmt, base + 11, r.imptosvlr);
  sqlite3_bind_double(stmt, base + 12, r.total);
  sqlite3_bind_double(stmt, base + 13, r.numfra);
  sqlite3_bind_text(stmt, base + 14, r.notas.data(), int(r.notas.size()), SQLITE_STATIC);
  sqlite3_bind_int64(stmt, base + 15, r.updatedAt);
}

void BM_BareSqliteLoop(benchmark::State& state) {
  const std::vector<PlainRow> rows = plainRows();
  const std::string cols =
      "\"empresa_id\", \"id\", \"linea\", \"producto\", \"cantidad\", \"fraccion\", \"precio\", \"descuento\", "
      "\"subtotal\", \"impuesto\", \"imptosvlr\", \"total\", \"numfra\", \"notas\", \"updated_at\"";
  // Numbered parameters let the update part reuse the insert's values, so 15 binds serve both.
  // With unique keys and an empty table, each row takes the insert path.
  const std::string sql =
      "INSERT INTO \"ventasp1\" (" + cols + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15) "
      "ON CONFLICT(\"empresa_id\", \"id\", \"linea\") DO UPDATE SET \"empresa_id\" = ?1, \"id\" = ?2, \"linea\" = ?3, "
      "\"producto\" = ?4, \"cantidad\" = ?5, \"fraccion\" = ?6, \"precio\" = ?7, \"descuento\" = ?8, "
      "\"subtotal\" = ?9, \"impuesto\" = ?10, \"imptosvlr\" = ?11, \"total\" = ?12, \"numfra\" = ?13, "
      "\"notas\" = ?14, \"updated_at\" = ?15";
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    sqlite3* raw = nullptr;
    sqlite3_open(dir.filePath("bare.db").toUtf8().constData(), &raw);
    // The table comes from the typed layer's own declaration, which gives both sides the same
    // schema.
    sqlite3_exec(raw, db::Ventasp1Columns::decl().createStatement().c_str(), nullptr, nullptr, nullptr);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* stmt = nullptr;
    // Preparing, the transaction and finalizing all fall inside the timed span, as the layer's
    // whole batch call does.
    sqlite3_prepare_v2(raw, sql.c_str(), int(sql.size()), &stmt, nullptr);
    // Without an explicit transaction, sqlite3 would commit after each insert, and the loop would
    // mostly measure commits.
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    for (const PlainRow& r : rows) {
      bindRow(stmt, r, 0);
      if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("insert failed");
      // A stepped statement must be reset before it accepts new bindings for the next row.
      sqlite3_reset(stmt);
    }
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(stmt);
    const double s = seconds(start);
    state.SetIterationTime(s);
    bestBare = std::min(bestBare, s);
    state.PauseTiming();
    sqlite3_close(raw);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Manual time makes the report use the seconds passed to SetIterationTime. The five iterations
// also feed the best time, which is less disturbed by a slow run than a mean.
BENCHMARK(BM_BareSqliteLoop)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerUpsertAll)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A benchmark filter on the command line can leave one side out; no ratio is printed then. With
  // both, 130 ms against 100 ms would print 1.30.
  if (bestLayer < std::numeric_limits<double>::max() && bestBare < std::numeric_limits<double>::max()) {
    std::printf("db_upsert: %d ventasp1 rows; typed layer upsertAll %.1f ms, bare sqlite3 loop %.1f ms, ratio %.2f "
                "(goal <= 1.3)\n",
                kRows, bestLayer * 1000, bestBare * 1000, bestLayer / bestBare);
  }
  return 0;
}
