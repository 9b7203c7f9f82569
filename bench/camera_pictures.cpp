// Camera photos of 12 megapixels (4000 by 3000, with a sensor's grain, so
// that each JPEG has a camera photo's length) in the two lists that show
// products with their pictures:
// - the till's search tab, 20 cards, read again after a synchronisation cycle
//   that stored catalogue rows (the prices changed, so each reload shows
//   changed cards), from the cycle's end to every card's picture in;
// - the order area's products list, a page of 30 rows, from the customer
//   chosen to every row's picture in.
// For each: the longest the UI thread is held at once (a single event's
// delivery, or the step itself), in wall time and in the thread's own CPU
// time; the time until every picture is in; and what it adds to the
// process's resident memory, once everything is shown and at its peak
// meanwhile. The pictures' cache is emptied before each run, so that every
// run decodes them all. The figures and their goals are printed at the end.
#include "event_holds.h"
#include "picture_bench.h"
#include "screen_support.h"
#include "widget_process.h"

#include "backend/sync/sync_events.h"
#include "db/app_database.h"
#include "db/product_image.h"
#include "orders/products_flow_controller.h"
#include "orders/products_flow_screen.h"
#include "platform/service_locator.h"
#include "till/products/search_controller.h"
#include "till/products/search_screen.h"

#if __has_include("ui/picture_view.h")
#include "ui/picture_view.h"
#include "ui/product_pictures.h"
namespace pictures = ui;
#define VX_PICTURE_VIEW 1
#else
#include "orders/product_picture.h"
#include "orders/screen_parts.h"
namespace pictures = orders;
#define VX_PICTURE_VIEW 0
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using bench::largest;
using bench::median;
using bench::verdict;

// CAMERA_PICTURES_RUNS: the reloads and pages measured after the first.
const int kRuns = bench::rowCount("CAMERA_PICTURES_RUNS", 5);
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kGrain = 6;
constexpr int kCards = 20;  // the till's first page
constexpr int kRows = 30;   // the order area's page
const QString kEmpresa = QStringLiteral("001");
const QString kTillList = QStringLiteral("01");   // a till without its row: list and warehouse "01"
const QString kOrderList = QStringLiteral("05");  // the order area's customer's own list

constexpr double kHoldGoalMs = 16;
constexpr double kMemoryGoalMb = 50;

struct Figures {
  std::vector<double> shownMs;  // until every picture is in
  double longestHoldMs = 0;
  double longestCpuHoldMs = 0;
  std::string longestWhat;
  double addedMb = 0;      // resident, the first run's
  double peakAddedMb = 0;  // resident peak, the first run's
};

double threadCpuMs() { return double(bench::HoldTimingApplication::threadCpuNs()) / 1e6; }

// Runs `start` and the event loop until `done`, timing the UI thread's holds.
void measure(bench::HoldTimingApplication& app, Figures& figures, bool first, const std::function<void()>& start,
             const std::function<bool()>& done) {
  const double before = bench::residentMb();
  bench::resetPeak();
  app.startTiming();
  QElapsedTimer clock;
  clock.start();
  const double cpuStart = threadCpuMs();
  start();
  app.hold(clock.nsecsElapsed(), "the step itself", qint64((threadCpuMs() - cpuStart) * 1e6));
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double shownMs = double(clock.nsecsElapsed()) / 1e6;
  QCoreApplication::processEvents();  // the last pictures painted
  app.stopTiming();
  if (first) {
    // The first run also loads the image plugin and warms the caches: its
    // memory is the figure (the most a run adds), its times are not.
    figures.addedMb = bench::residentMb() - before;
    figures.peakAddedMb = bench::peakMb() - before;
    return;
  }
  figures.shownMs.push_back(shownMs);
  figures.longestCpuHoldMs = std::max(figures.longestCpuHoldMs, app.longestCpuMs());
  if (app.longestMs() > figures.longestHoldMs) {
    figures.longestHoldMs = app.longestMs();
    figures.longestWhat = app.longestWhat();
  }
}

// Every picture box under `parent` shows its picture (the till's labels of
// old show theirs as soon as they are built).
bool picturesIn(const QWidget& parent, size_t count) {
#if VX_PICTURE_VIEW
  const auto views = parent.findChildren<pictures::PictureView*>();
#else
  const auto views = parent.findChildren<orders::PictureView*>();
  if (qobject_cast<const till::SearchScreen*>(&parent)) return true;
#endif
  size_t shown = 0;
  for (const auto* v : views) {
    if (!v->isVisible()) continue;
    if (!v->hasPicture()) return false;
    ++shown;
  }
  return shown == count;
}

void clearPictures() {
  pictures::ProductPictures::waitForDecodes();
  pictures::ProductPictures::clearCache();
}

void print(const char* name, const Figures& f) {
  const std::string n(name);
  std::printf("  %-34s %8.1f ms                      (goal <= %.0f ms: %s; %s)\n", (n + "/longest_ui_hold").c_str(),
              f.longestHoldMs, kHoldGoalMs, verdict(f.longestHoldMs <= kHoldGoalMs), f.longestWhat.c_str());
  std::printf("  %-34s %8.1f ms                      (goal <= %.0f ms: %s; the UI thread's own CPU time)\n",
              (n + "/longest_ui_hold_cpu").c_str(), f.longestCpuHoldMs, kHoldGoalMs,
              verdict(f.longestCpuHoldMs <= kHoldGoalMs));
  std::printf("  %-34s %8.1f MB                      (goal < %.0f MB: %s)\n", (n + "/memory_added").c_str(), f.addedMb,
              kMemoryGoalMb, verdict(f.addedMb < kMemoryGoalMb));
  std::printf("  %-34s %8.1f MB                      (goal < %.0f MB: %s)\n", (n + "/memory_peak_added").c_str(),
              f.peakAddedMb, kMemoryGoalMb, verdict(f.peakAddedMb < kMemoryGoalMb));
  std::printf("  %-34s %8.1f ms median, %8.1f ms at most\n", (n + "/pictures_in").c_str(), median(f.shownMs),
              largest(f.shownMs));
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  bench::BasicWidgetProcess<bench::HoldTimingApplication> process(argc, argv);
  bench::HoldTimingApplication& app = process.app;
  std::shared_ptr<db::AppDatabase> database = bench::startScreens();
  // The till's search tab finds it here.
  platform::ServiceLocator::instance().put<db::AppDatabase>(database, {.permanent = true});
  const QDateTime now = QDateTime::currentDateTime();

  // The pictures: one product each, in the till's list or in the customer's.
  qint64 photoBytes = 0;
  const auto product = [&](const QString& code, int image, const QString& list, int minutesAgo) {
    const QByteArray bytes = bench::photo(image, kWidth, kHeight, "JPG", kGrain);
    photoBytes += bytes.size();
    database->upsert(database->archivo(), db::ProductImage::companion(kEmpresa, image, bytes));
    database->upsert(database->productos(),
                     db::Producto{.empresaId = kEmpresa, .producto = code, .descripcion = "Producto " + code,
                                  .clase = "C", .marca = "Marca", .medida = "UN", .servicio = "N", .impuesto = "S",
                                  .factor = 1, .archivoImagen = image, .estado = "A",
                                  .updatedAt = now.addSecs(-60 * minutesAgo)}
                         .toCompanion());
    database->upsert(database->precios(), db::Precio{.empresaId = kEmpresa, .producto = code, .codigo = list,
                                                     .precio = 1.5 + image, .updatedAt = now}
                                              .toCompanion());
    database->upsert(database->stock(), db::StockData{.empresaId = kEmpresa, .producto = code, .bodega = "01",
                                                      .existencia = 10, .updatedAt = now}
                                            .toCompanion());
  };
  for (int i = 0; i < kCards; ++i) product(QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')), 1 + i, kTillList, 0);
  for (int i = 0; i < kRows; ++i) {
    product(QStringLiteral("O%1").arg(i, 3, 10, QLatin1Char('0')), 1 + kCards + i, kOrderList, 60);
  }
  database->upsert(database->clientes(),
                   db::Cliente{.empresaId = kEmpresa, .idt = QStringLiteral("0905"), .cliente = QStringLiteral("C0905"),
                               .nombreRazonsocial = QStringLiteral("Cliente con fotos"), .tipoPrecio = kOrderList,
                               .estado = "A", .updatedAt = now}
                       .toCompanion());
  std::printf("camera_pictures: photos of %dx%d, JPEG, %.1f MB each on average\n", kWidth, kHeight,
              double(photoBytes) / (kCards + kRows) / (1024.0 * 1024.0));

  // The till's search tab, its first page in.
  Figures till;
  {
    till::SearchScreen screen;
    screen.resize(1280, 720);
    screen.show();
    std::printf("camera_pictures: the till's search tab\n");
    till::SearchController& search = *screen.controller();
    const auto cards = [&] {
      std::set<QObject*> shown;
      for (QAbstractButton* b : screen.findChildren<QAbstractButton*>()) {
        if (b->objectName().startsWith(QLatin1String("productCard_")) && b->isVisible()) shown.insert(b);
      }
      return shown;
    };
    while (search.isLoading() || cards().size() != size_t(kCards) || !picturesIn(screen, kCards)) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    for (int run = 0; run <= kRuns; ++run) {
      clearPictures();
      // A cycle stored new prices of the 20 products.
      database->rawExecute(QStringLiteral("UPDATE precios SET precio = precio + 1 WHERE codigo = ?"), {kTillList});
      // The cards shown before, followed until they are deleted: a new card
      // may be made where an old one was (the same address).
      std::vector<QPointer<QObject>> before;
      for (QObject* card : cards()) before.emplace_back(card);
      measure(app, till, run == 0,
              [] { backend::SyncEvents::instance().announceCycleEnded(kEmpresa, false, true); },
              [&] {
                const std::set<QObject*> now = cards();
                if (now.size() != size_t(kCards)) return false;
                for (const QPointer<QObject>& old : before) {
                  if (old && now.count(old.data())) return false;
                }
                return picturesIn(screen, kCards);
              });
    }
    clearPictures();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The order area's products list: the customer chosen, its page of 30.
  Figures orders;
  {
    std::printf("camera_pictures: the order area's products list\n");
    auto screen = std::make_unique<orders::ProductsFlowScreen>();
    screen->resize(1280, 720);
    screen->show();
    orders::ProductsFlowController& flow = screen->controller();
    while (screen->isInitializing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const orders::ClienteInfo cliente = flow.clientes().at(0);
    for (int run = 0; run <= kRuns; ++run) {
      flow.limpiarClienteYProductos();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      clearPictures();
      QCoreApplication::processEvents();
      std::optional<QCoro::Task<void>> choosing;
      measure(app, orders, run == 0, [&] { choosing.emplace(flow.seleccionarCliente(cliente)); },
              [&] { return picturesIn(*screen, kRows); });
    }
    flow.limpiarClienteYProductos();
    QCoreApplication::processEvents();
    clearPictures();
  }

  std::printf("camera_pictures: %d runs of each after a first one (load %s)\n", kRuns,
              qgetenv("BENCH_LOAD").isEmpty() ? "not given" : qgetenv("BENCH_LOAD").constData());
  print("till_search_reload_of_20", till);
  print("order_page_of_30", orders);
  platform::ServiceLocator::instance().reset();
  return 0;
}
