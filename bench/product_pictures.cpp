// The order area's products list with large photos, in a fresh database: a
// customer chosen in the products tab, and its first page of 30 rows, each
// row with its own photo of 2400 pixels a side, once with JPEG photos (as the
// back end sends them) and once with PNG photos (which no decoder reads at a
// fraction of their size). For each: the time from the choice to the rows
// painted, and to every picture filled in; the longest the UI thread is held
// at once meanwhile (a single event's delivery, or the choice itself); the UI
// thread's CPU time for the page; and what showing the page adds to memory.
// As the floor, what the UI thread paid when every row decoded its photo at
// full size itself: the same JPEG photos read into pixmaps. The figures and
// their goals are printed at the end.
#include "screen_support.h"
#include "event_holds.h"
#include "picture_bench.h"
#include "widget_process.h"

#include "db/app_database.h"
#include "db/product_image.h"
#include "orders/products_flow_controller.h"
#include "orders/products_flow_screen.h"
#include "orders/screen_parts.h"
#include "platform/notices.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "ui/product_pictures.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcorotask.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::largest;
using bench::median;
using bench::residentMb;
using bench::verdict;

// PRODUCT_PICTURES_SIDE sets the photos' side (1200 for the smaller photos);
// PRODUCT_PICTURES_RUNS the pages shown for each kind of photo.
const int kSide = bench::rowCount("PRODUCT_PICTURES_SIDE", 2400);
const int kRuns = bench::rowCount("PRODUCT_PICTURES_RUNS", 5);
constexpr int kRows = 30;  // one page
const QString kEmpresa = QStringLiteral("001");

// The goals.
constexpr double kRowsGoalMs = 100;
constexpr double kHoldGoalMs = 16;
constexpr double kMemoryGoalMb = 20;

// One kind of photo: its products, priced in a list of their own, and the customer who buys from that list.
struct Kind {
  const char* name;    // "JPEG", "PNG"
  const char* format;  // as QImage writes it
  QString priceList;
  std::vector<QByteArray> photos;
};

void fill(db::AppDatabase& database, Kind& kind, int firstImage) {
  const QDateTime now = QDateTime::currentDateTime();
  const QString idt = QStringLiteral("09") + kind.priceList;
  database.upsert(database.clientes(),
                  db::Cliente{.empresaId = kEmpresa, .idt = idt, .cliente = QStringLiteral("C") + idt,
                              .nombreRazonsocial = QStringLiteral("Cliente con fotos ") + QLatin1String(kind.name),
                              .tipoPrecio = kind.priceList, .estado = "A", .updatedAt = now}
                      .toCompanion());
  for (int i = 0; i < kRows; ++i) {
    const QString code = QLatin1String(kind.name).left(1) + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    kind.photos.push_back(bench::photo(firstImage + i, kSide, kSide, kind.format));
    database.upsert(database.archivo(), db::ProductImage::companion(kEmpresa, firstImage + i, kind.photos.back()));
    database.upsert(database.productos(),
                    db::Producto{.empresaId = kEmpresa, .producto = code, .descripcion = "Producto " + code,
                                 .marca = "Marca", .medida = "UN", .servicio = "N", .impuesto = "S", .factor = 1,
                                 .archivoImagen = firstImage + i, .estado = "A", .updatedAt = now}
                        .toCompanion());
    database.upsert(database.precios(), db::Precio{.empresaId = kEmpresa, .producto = code, .codigo = kind.priceList,
                                                   .precio = 1.5 + i, .updatedAt = now}
                                            .toCompanion());
    database.upsert(database.stock(), db::StockData{.empresaId = kEmpresa, .producto = code, .bodega = "01",
                                                    .existencia = 10, .updatedAt = now}
                                          .toCompanion());
  }
}

// The calling thread's CPU time, in ms.
double threadCpuMs() { return double(bench::HoldTimingApplication::threadCpuNs()) / 1e6; }

// The first paint of any part of a widget named `name` (the first row).
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QString name) : _name(std::move(name)) {}
  bool seen = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen && event->type() == QEvent::Paint) {
      for (QObject* o = watched; o; o = o->parent()) {
        if (o->objectName() == _name) {
          seen = true;
          break;
        }
      }
    }
    return false;
  }

 private:
  QString _name;
};

struct PageFigures {
  std::vector<double> rowsMs;      // from the choice to the first row painted
  std::vector<double> picturesMs;  // from the choice to every picture filled in
  std::vector<double> cpuMs;       // the UI thread's CPU time for the page
  double longestHoldMs = 0;
  double longestCpuHoldMs = 0;
  std::string longestWhat;
  double addedMb = 0;  // the first page's
};

}  // namespace

int main(int argc, char** argv) {
  bench::BasicWidgetProcess<bench::HoldTimingApplication> process(argc, argv);
  bench::HoldTimingApplication& app = process.app;
  auto& locator = platform::ServiceLocator::instance();
  // The products tab over the program's own database.
  std::shared_ptr<db::AppDatabase> database = bench::startScreens();
  Kind kinds[] = {{"JPEG", "JPG", QStringLiteral("01"), {}}, {"PNG", "PNG", QStringLiteral("02"), {}}};
  fill(*database, kinds[0], 1);
  fill(*database, kinds[1], 1 + kRows);
  auto screen = std::make_unique<orders::ProductsFlowScreen>();
  screen->resize(1280, 720);
  screen->show();
  orders::ProductsFlowController& flow = screen->controller();
  while (screen->isInitializing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

  // Each kind's page: its customer chosen, until its rows are painted and
  // then every picture is filled in. The pictures' cache is emptied before,
  // so that every run decodes them all.
  const auto pictures = [&] { return screen->findChildren<ui::PictureView*>(); };
  const auto allFilled = [&] {
    const auto views = pictures();
    return views.size() == size_t(kRows) &&
           std::all_of(views.begin(), views.end(), [](const ui::PictureView* v) { return v->hasPicture(); });
  };
  const auto clearPage = [&] {
    flow.limpiarClienteYProductos();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::ProductPictures::waitForDecodes();
    ui::ProductPictures::clearCache();
    QCoreApplication::processEvents();
  };
  std::vector<PageFigures> figures(std::size(kinds));
  for (size_t k = 0; k < std::size(kinds); ++k) {
    const orders::ClienteInfo cliente = *std::find_if(flow.clientes().begin(), flow.clientes().end(), [&](const auto& c) {
      return c.tipoPrecio == kinds[k].priceList;
    });
    // The first page of each kind also loads its image plugin and warms the
    // caches: its memory is the figure (the most a page adds), its times are not.
    for (int run = 0; run <= kRuns; ++run) {
      clearPage();
      const double before = residentMb();
      FirstPaint firstRow(QStringLiteral("ordersProductRow0"));
      app.installEventFilter(&firstRow);
      app.startTiming();
      const double cpuStart = threadCpuMs();
      QElapsedTimer clock;
      clock.start();
      auto choosing = flow.seleccionarCliente(cliente);
      app.hold(clock.nsecsElapsed(), "the choice itself", qint64((threadCpuMs() - cpuStart) * 1e6));
      while (!firstRow.seen) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      const double rowsMs = double(clock.nsecsElapsed()) / 1e6;
      while (!allFilled()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      const double picturesMs = double(clock.nsecsElapsed()) / 1e6;
      // The last pictures painted.
      QCoreApplication::processEvents();
      const double cpuMs = threadCpuMs() - cpuStart;
      app.stopTiming();
      app.removeEventFilter(&firstRow);
      if (run == 0) {
        figures[k].addedMb = residentMb() - before;
        continue;
      }
      figures[k].rowsMs.push_back(rowsMs);
      figures[k].picturesMs.push_back(picturesMs);
      figures[k].cpuMs.push_back(cpuMs);
      figures[k].longestCpuHoldMs = std::max(figures[k].longestCpuHoldMs, app.longestCpuMs());
      if (app.longestMs() > figures[k].longestHoldMs) {
        figures[k].longestHoldMs = app.longestMs();
        figures[k].longestWhat = app.longestWhat();
      }
    }
  }
  clearPage();

  // The floor: the 30 JPEG photos decoded at full size on the UI thread, as
  // each row did before, kept as the rows kept them.
  double fullSizeMb = 0;
  benchmark::RegisterBenchmark("page_of_30/full_size_on_ui_thread", [&](benchmark::State& state) {
    for (auto _ : state) {
      const double start = residentMb();
      std::vector<QPixmap> kept(kinds[0].photos.size());
      for (size_t i = 0; i < kinds[0].photos.size(); ++i) kept[i].loadFromData(kinds[0].photos[i]);
      fullSizeMb = residentMb() - start;
      benchmark::DoNotOptimize(kept);
    }
  })->Unit(benchmark::kMillisecond)->Iterations(2);
  bench::Figures reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double floorMs = reporter.real["page_of_30/full_size_on_ui_thread/iterations:2"];

  std::printf("product_pictures: %d rows, photos of %d px a side, %d pages of each kind\n", kRows, kSide, kRuns);
  for (size_t k = 0; k < std::size(kinds); ++k) {
    qint64 bytes = 0;
    for (const QByteArray& p : kinds[k].photos) bytes += p.size();
    const PageFigures& f = figures[k];
    const std::string name = std::string("page_of_30/") + kinds[k].name;
    std::printf("  %s photos, %.1f MB in all\n", kinds[k].name, double(bytes) / (1024.0 * 1024.0));
    std::printf("  %-36s %8.1f ms median, %8.1f ms at most  (goal < %.0f ms: %s)\n", (name + "/rows_painted").c_str(),
                median(f.rowsMs), largest(f.rowsMs), kRowsGoalMs, verdict(largest(f.rowsMs) < kRowsGoalMs));
    std::printf("  %-36s %8.1f ms                      (goal <= %.0f ms: %s; %s)\n",
                (name + "/longest_ui_hold").c_str(), f.longestHoldMs, kHoldGoalMs,
                verdict(f.longestHoldMs <= kHoldGoalMs), f.longestWhat.c_str());
    std::printf("  %-36s %8.1f ms                      (goal <= %.0f ms: %s; the UI thread's own CPU time)\n",
                (name + "/longest_ui_hold_cpu").c_str(), f.longestCpuHoldMs, kHoldGoalMs,
                verdict(f.longestCpuHoldMs <= kHoldGoalMs));
    std::printf("  %-36s %8.1f MB                      (goal < %.0f MB: %s)\n", (name + "/memory_added").c_str(),
                f.addedMb, kMemoryGoalMb, verdict(f.addedMb < kMemoryGoalMb));
    std::string runs;
    for (double ms : f.rowsMs) runs += " " + std::to_string(int(ms + 0.5));
    std::printf("  %-36s %s ms\n", (name + "/rows_painted_each").c_str(), runs.c_str());
    std::printf("  %-36s %8.1f ms median, %8.1f ms at most\n", (name + "/pictures_filled_in").c_str(),
                median(f.picturesMs), largest(f.picturesMs));
    std::printf("  %-36s %8.1f ms median  ratio to the floor %.3f\n", (name + "/ui_thread_cpu").c_str(),
                median(f.cpuMs), floorMs > 0 ? median(f.cpuMs) / floorMs : 0.0);
  }
  std::printf("  %-36s %8.1f ms on the UI thread, %.1f MB added (JPEG)\n", "page_of_30/full_size_on_ui_thread",
              floorMs, fullSizeMb);
  screen.reset();
  locator.reset();
  return 0;
}
