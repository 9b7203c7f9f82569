// The order area's customer search over 10 000 customers in a fresh database:
// a keystroke in the products tab's customer field, from the key to the
// result list shown and painted (the delay after the last keystroke set to
// zero, so that only the work is timed), for a term most customers hold and
// for a rare one; the search itself on its worker; and, as the floor, a bare
// prepared sqlite3 statement that finds the same customers in the same file.
// The figures, their goal and the ratios are printed at the end.
#include "screen_support.h"
#include "event_loop_pulse.h"
#include "widget_process.h"

#include "backend/sync/sync_events.h"
#include "db/app_database.h"
#include "orders/customer_index.h"
#include "orders/products_flow_controller.h"
#include "orders/products_flow_screen.h"
#include "platform/notices.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcorotask.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// CUSTOMER_SEARCH_ROWS sets a smaller list for a quick run.
const int kRows = bench::rowCount("CUSTOMER_SEARCH_ROWS", 10000);
const QString kEmpresa = QStringLiteral("001");

// Names as a salesperson's list holds them: a few common words, a number.
void fill(db::AppDatabase& database) {
  const char* const kinds[] = {"Comercial", "Ferretería", "Distribuidora", "Tienda", "Farmacia", "Panadería"};
  const char* const names[] = {"El Sol", "La Esquina", "Andina", "del Pacífico", "San José", "Los Álamos", "Central"};
  const QDateTime now = QDateTime::currentDateTime();
  std::vector<db::ClientesCompanion> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
    const QString legal = QStringLiteral("%1 %2 %3 S.A.").arg(QString::fromUtf8(kinds[i % 6]),
                                                            QString::fromUtf8(names[(i / 6) % 7]), number);
    rows.push_back(db::Cliente{.empresaId = kEmpresa, .idt = QStringLiteral("09%1001").arg(number),
                               .tipoiden = "R", .cliente = QStringLiteral("C") + number, .nombreRazonsocial = legal,
                               .nombreComercial = i % 3 ? QString::fromUtf8(names[i % 7]) : QString(),
                               .direccion = "Av. 9 de Octubre", .email = "compras@example.ec",
                               .vendedor = QStringLiteral("Vendedor %1").arg(i % 20), .tipoPrecio = "01",
                               .impuesto = "IVA15", .cupo = 1000, .estado = "A", .updatedAt = now}
                       .toCompanion());
  }
  database.batch([&](db::Batch& batch) { batch.upsertAll(database.clientes(), rows); });
}

void key(QWidget* field, int code, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
  QCoreApplication::sendEvent(field, &press);
  QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
  QCoreApplication::sendEvent(field, &release);
}

}  // namespace

int main(int argc, char** argv) {
  bench::WidgetProcess process(argc, argv);
  auto& locator = platform::ServiceLocator::instance();
  // The products tab over the program's own database, its customers loaded.
  std::shared_ptr<db::AppDatabase> database = bench::startScreens();
  fill(*database);
  auto screen = std::make_unique<orders::ProductsFlowScreen>();
  screen->resize(1280, 720);
  screen->show();
  orders::ProductsFlowController& flow = screen->controller();
  while (screen->isInitializing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  flow.setCustomerSearchDelay(std::chrono::milliseconds(0));
  auto* field = screen->findChild<QLineEdit*>(QStringLiteral("ordersCustomerSearch"));
  field->setFocus();

  // One keystroke: the key, then the events until the search it started is
  // shown, then the paint.
  bool started = false;
  bool shown = false;
  QObject::connect(&flow, &orders::ProductsFlowController::changed, [&] {
    if (flow.isSearchingClientes()) started = true;
    else if (started) shown = true;
  });
  const auto keystroke = [&](int code, const QString& text) {
    started = shown = false;
    key(field, code, text);
    while (!shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    screen->repaint();
  };
  struct Term {
    const char* name;
    const char* typed;  // typed once; the benchmark then adds and takes away its last letter
  };
  const Term terms[] = {{"common", "s.a"}, {"rare", "0421"}};  // every customer; a dozen
  for (const Term& t : terms) {
    const QString typed = QString::fromUtf8(t.typed);
    const QString last = typed.right(1);
    const std::string prefix = std::string("keystroke_") + t.name;
    benchmark::RegisterBenchmark((prefix + "/typed_to_painted").c_str(), [&, typed, last](benchmark::State& state) {
      field->clear();
      for (const QChar c : typed.chopped(1)) keystroke(c.toUpper().unicode(), QString(c));
      bool add = true;
      for (auto _ : state) {
        if (add) keystroke(last.at(0).toUpper().unicode(), last);
        else keystroke(Qt::Key_Backspace, QString());
        add = !add;
      }
      state.counters["customers_found"] = double(flow.clientesFiltrados().size());
    })->Unit(benchmark::kMillisecond);

    auto index = std::make_shared<const orders::CustomerIndex>(flow.clientes());
    benchmark::RegisterBenchmark((prefix + "/search_on_worker").c_str(), [index, typed](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(index->find(typed));
    })->Unit(benchmark::kMillisecond);
  }

  // The floor: the same search as one statement on the same file (LIKE
  // ignores the case of ASCII letters).
  sqlite3* handle = nullptr;
  sqlite3_open(database->connection().path().toUtf8().constData(), &handle);
  auto bare = std::make_shared<bench::Bare>(
      handle,
      "SELECT * FROM clientes WHERE empresa_id = ?1 AND (nombre_razonsocial LIKE ?2 OR nombre_comercial LIKE ?2"
      " OR idt LIKE ?2 OR cliente LIKE ?2 OR vendedor LIKE ?2) ORDER BY nombre_razonsocial LIMIT 10000");
  for (const Term& t : terms) {
    const std::vector<db::SqlValue> args{kEmpresa, QStringLiteral("%") + QString::fromUtf8(t.typed) + QLatin1Char('%')};
    benchmark::RegisterBenchmark((std::string("keystroke_") + t.name + "/bare_sqlite3").c_str(),
                                 [bare, args](benchmark::State& state) {
                                   for (auto _ : state) benchmark::DoNotOptimize(bare->run(args));
                                 })
        ->Unit(benchmark::kMillisecond);
  }

  bench::Figures reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  sqlite3_close(handle);

  // A synchronisation cycle that stored customers while the list is open on
  // a search that holds them all, scrolled down: the UI thread's longest
  // hold from the cycle's end to the list read again and shown (a 1 ms
  // precise timer that sees every gap), and whether the list kept its place.
  field->clear();
  for (const QChar c : QStringLiteral("s.a")) keystroke(c.toUpper().unicode(), QString(c));
  // The lists of the texts before go first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* results = screen->findChild<QScrollArea*>(QStringLiteral("ordersCustomerResults"));
  double longestHold = 0.0;
  bool keptPlace = results != nullptr;
  const int cycles = 5;
  for (int cycle = 0; cycle < cycles && results; ++cycle) {
    QScrollBar* bar = results->verticalScrollBar();
    for (int i = 0; i < 3; ++i) {
      bar->setValue(bar->maximum());
      QCoreApplication::processEvents();
    }
    bar->setValue(bar->maximum() / 2);
    const int at = bar->value();
    database->rawExecute(QStringLiteral("UPDATE clientes SET cupo = cupo + 1, nombre_comercial = 'Ciclo %1' "
                                        "WHERE rowid % 97 = 0")
                             .arg(cycle));
    const auto* beforeData = flow.clientes().data();
    bench::UiPulse pulse(1);
    pulse.start();
    backend::SyncEvents::instance().announceCycleEnded(kEmpresa, true);
    while (flow.clientes().data() == beforeData || flow.isSearchingClientes()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // What the screen does after the answer is shown.
    QElapsedTimer settled;
    settled.start();
    while (settled.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    longestHold = std::max(longestHold, pulse.stop() - 1.0);
    keptPlace = keptPlace && screen->findChild<QScrollArea*>(QStringLiteral("ordersCustomerResults")) == results &&
                bar->value() == at;
  }

  std::printf("customer_search: %d customers\n", kRows);
  for (const Term& t : terms) {
    const std::string prefix = std::string("keystroke_") + t.name;
    const double ours = reporter.real[prefix + "/typed_to_painted"];
    const double bareMs = reporter.real[prefix + "/bare_sqlite3"];
    std::printf("  %-34s %9.3f ms per keystroke (goal < 20 ms; UI thread %6.3f ms)   bare %9.3f ms   ratio %.2f\n",
                (prefix + "/typed_to_painted").c_str(), ours, reporter.cpu[prefix + "/typed_to_painted"], bareMs,
                bareMs > 0 ? ours / bareMs : 0.0);
    std::printf("  %-34s %9.3f ms (the search alone, on the worker)\n", (prefix + "/search_on_worker").c_str(),
                reporter.real[prefix + "/search_on_worker"]);
  }
  std::printf("  %-34s %9.3f ms UI thread's longest hold over %d cycles (goal <= 16 ms); list kept its place: %s\n",
              "cycle_stored_customers", longestHold, cycles, keptPlace ? "yes" : "no");
  screen.reset();
  locator.reset();
  return 0;
}
