// The order area's products list with large photos, in a fresh database: a
// customer chosen in the products tab, from the choice to its first page of
// 30 rows shown and painted, each row with its own photo of 2400 pixels a side
// (JPEG, as the back end sends them). The pictures are decoded on the page's
// worker; the UI thread's share (its CPU time) is the figure, with the memory
// that showing the page adds. As the floor, what the UI thread paid when every
// row decoded its photo at full size itself: the same photos read into pixmaps.
// The figures, their goal and the ratio are printed at the end.
#include "screen_support.h"
#include "widget_process.h"

#include "db/app_database.h"
#include "db/product_image.h"
#include "orders/product_picture.h"
#include "orders/products_flow_controller.h"
#include "orders/products_flow_screen.h"
#include "platform/notices.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcorotask.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// PRODUCT_PICTURES_SIDE sets the photos' side (1200 for the smaller photos).
const int kSide = bench::rowCount("PRODUCT_PICTURES_SIDE", 2400);
constexpr int kRows = 30;  // one page
const QString kEmpresa = QStringLiteral("001");

// A photo-like picture: gradients and a disc, different for each product, so
// that no two rows share a picture.
QByteArray photo(int i) {
  QImage image(kSide, kSide, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, kSide, kSide);
  sky.setColorAt(0, QColor::fromHsv((i * 37) % 360, 120, 230));
  sky.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 90));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor::fromHsv((i * 53) % 360, 220, 250));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPoint(kSide / 2, kSide / 2), kSide / 3, kSide / 4);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return bytes;
}

std::vector<QByteArray> fill(db::AppDatabase& database) {
  const QDateTime now = QDateTime::currentDateTime();
  database.upsert(database.clientes(), db::Cliente{.empresaId = kEmpresa, .idt = "0911", .cliente = "C0911",
                                                   .nombreRazonsocial = "Cliente con fotos", .tipoPrecio = "01",
                                                   .estado = "A", .updatedAt = now}
                                           .toCompanion());
  std::vector<QByteArray> photos;
  for (int i = 0; i < kRows; ++i) {
    const QString code = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
    photos.push_back(photo(i));
    database.upsert(database.archivo(), db::ProductImage::companion(kEmpresa, i + 1, photos.back()));
    database.upsert(database.productos(),
                    db::Producto{.empresaId = kEmpresa, .producto = code, .descripcion = "Producto " + code,
                                 .marca = "Marca", .medida = "UN", .servicio = "N", .impuesto = "S", .factor = 1,
                                 .archivoImagen = i + 1, .estado = "A", .updatedAt = now}
                        .toCompanion());
    database.upsert(database.precios(), db::Precio{.empresaId = kEmpresa, .producto = code, .codigo = "01",
                                                   .precio = 1.5 + i, .updatedAt = now}
                                            .toCompanion());
    database.upsert(database.stock(), db::StockData{.empresaId = kEmpresa, .producto = code, .bodega = "01",
                                                    .existencia = 10, .updatedAt = now}
                                          .toCompanion());
  }
  return photos;
}

// The process's resident memory, in MB.
double residentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::WidgetProcess process(argc, argv);
  auto& locator = platform::ServiceLocator::instance();
  // The products tab over the program's own database.
  std::shared_ptr<db::AppDatabase> database = bench::startScreens();
  const std::vector<QByteArray> photos = fill(*database);
  qint64 photoBytes = 0;
  for (const QByteArray& p : photos) photoBytes += p.size();
  auto screen = std::make_unique<orders::ProductsFlowScreen>();
  screen->resize(1280, 720);
  screen->show();
  orders::ProductsFlowController& flow = screen->controller();
  while (screen->isInitializing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const orders::ClienteInfo cliente = flow.clientes().at(0);

  // The customer chosen, its page of rows shown and painted; the pictures'
  // cache emptied before, so that every run decodes them all.
  const auto showPage = [&] {
    auto choosing = flow.seleccionarCliente(cliente);
    while (flow.isLoadingProductos() || flow.productosFiltrados().size() != size_t(kRows)) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents();
    screen->repaint();
  };
  const auto clearPage = [&] {
    flow.limpiarClienteYProductos();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orders::ProductPictures::clearCache();
  };

  // Memory: the first page shown, against the tab before it.
  const double before = residentMb();
  showPage();
  const double added = residentMb() - before;
  clearPage();

  benchmark::RegisterBenchmark("page_of_30/chosen_to_painted", [&](benchmark::State& state) {
    for (auto _ : state) {
      showPage();
      state.PauseTiming();
      clearPage();
      state.ResumeTiming();
    }
  })->Unit(benchmark::kMillisecond);

  // The floor: the 30 photos decoded at full size on the UI thread, as each
  // row did before, kept as the rows kept them.
  double fullSizeMb = 0;
  benchmark::RegisterBenchmark("page_of_30/full_size_on_ui_thread", [&](benchmark::State& state) {
    for (auto _ : state) {
      const double start = residentMb();
      std::vector<QPixmap> kept(photos.size());
      for (size_t i = 0; i < photos.size(); ++i) kept[i].loadFromData(photos[i]);
      fullSizeMb = residentMb() - start;
      benchmark::DoNotOptimize(kept);
    }
  })->Unit(benchmark::kMillisecond)->Iterations(2);

  bench::Figures reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double uiMs = reporter.cpu["page_of_30/chosen_to_painted"];
  const double floorMs = reporter.real["page_of_30/full_size_on_ui_thread/iterations:2"];
  std::printf("product_pictures: %d rows, photos of %d px a side (JPEG, %.1f MB in all)\n", kRows, kSide,
              double(photoBytes) / (1024.0 * 1024.0));
  std::printf("  %-40s %9.3f ms (UI thread %6.3f ms, goal < 16 ms)\n", "page_of_30/chosen_to_painted",
              reporter.real["page_of_30/chosen_to_painted"], uiMs);
  std::printf("  %-40s %9.1f MB added (goal < 20 MB)\n", "page_of_30/memory", added);
  std::printf("  %-40s %9.3f ms on the UI thread, %.1f MB added   ratio %.3f\n", "page_of_30/full_size_on_ui_thread",
              floorMs, fullSizeMb, floorMs > 0 ? uiMs / floorMs : 0.0);
  screen.reset();
  locator.reset();
  return 0;
}
