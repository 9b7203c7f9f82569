// The till's product screens for the screenshot program, over a small
// in-memory catalogue.
#include "support/pictures_shown.h"
#include "support/run_task.h"
#include "support/screenshot_registry.h"

#include "backend/auth_storage.h"
#include "db/app_database.h"
#include "db/product_image.h"
#include "platform/service_locator.h"
#include "till/products/search_controller.h"
#include "till/products/search_screen.h"
#include "till/products/single_product_screen.h"
#include "ui/app_theme.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>

#include <stdexcept>

namespace {

// Registers three pictures of the till for the screenshot program: the search tab, the same tab
// with a class chosen and its filter drawer open, and one product's detail. Each registered
// function sets the theme, then calls catalogue() before it builds a screen, because the search
// screen is handed no database and the service locator must already hold the right one. The search
// pictures then go through faded(), which waits for the reads and the cards and ends the fade-in.
// The catalogue is filled once and shared by all three, so a picture that changed its rows would
// change the others.
void themed(bool dark) {
  ui::AppTheme::initTextStyle();
  ui::AppTheme::changeTheme(dark ? ui::ThemeType::dark : ui::ThemeType::light);
  ui::AppTheme::setTextDirection(Qt::LeftToRight);
  ui::AppTheme::applyToApplication();
}

QByteArray swatch(const QColor& color) {
  QImage image(320, 240, QImage::Format_RGB32);
  image.fill(color);
  QPainter painter(&image);
  painter.setBrush(color.lighter(140));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPoint(160, 120), 70, 70);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A catalogue of a few products in company "001", till "001".
db::AppDatabase& catalogue() {
  // Empty until the first call, which fills it; later calls return the same database, so the rows
  // are written once per process.
  static std::shared_ptr<db::AppDatabase> database;
  auto& locator = platform::ServiceLocator::instance();
  backend::AuthStorage::setUserData(nlohmann::ordered_json{{"ciadefault", "001"}, {"usr_id", "demo"}});
  // The locator may hold a database put there by other code. Then it is taken out and, from the
  // second call on, ours is put back. On the first call ours is still null, so it is registered
  // further down.
  if (locator.tryFind<db::AppDatabase>() != database.get()) {
    locator.remove<db::AppDatabase>({}, true);
    if (database) locator.put<db::AppDatabase>(database, {.permanent = true});
  }
  if (database) return *database;
  database = std::make_shared<db::AppDatabase>(db::Connection::memory());
  locator.put<db::AppDatabase>(database, {.permanent = true});
  struct Row {
    const char* code;
    const char* descripcion;
    const char* clase;
    const char* marca;
    double precio, existencia, factor;
    QColor color;
  };
  const Row rows[] = {
      {"P1", "Leche entera 1 L", "LACTEOS", "La Vaquita", 1.25, 30, 12, QColor(0x90, 0xca, 0xf9)},
      {"P2", "Pan integral familiar con semillas", "PANADERIA", "Horno Real", 2.4, 8, 1, QColor(0xff, 0xcc, 0x80)},
      {"P3", "Yogur natural 500 g", "LACTEOS", "La Vaquita", 1.8, 0, 1, QColor()},
      {"P4", "Queso fresco", "LACTEOS", "Campo Verde", 4.5, 12, 1, QColor(0xa5, 0xd6, 0xa7)},
      {"P5", "Café molido 250 g", "BEBIDAS", "Andino", 3.75, 20, 1, QColor(0xbc, 0xaa, 0xa4)},
      {"P6", "Agua mineral 1.5 L", "BEBIDAS", "Manantial", 0.9, 48, 6, QColor()},
  };
  int image = 1;
  // Picture numbers go up only for rows with a colour: P1, P2, P4 and P5 get 1, 2, 3 and 4, while
  // P3 and P6 keep 0 and get no archive row, so cards without a picture appear too.
  for (const Row& r : rows) {
    db::Producto p{.empresaId = "001", .producto = r.code, .descripcion = QString::fromUtf8(r.descripcion),
                   .clase = r.clase, .marca = r.marca, .medida = "UNIDAD", .impuesto = "S", .factor = r.factor,
                   .archivoImagen = r.color.isValid() ? image : 0, .estado = "A",
                   .updatedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0))};
    database->upsert(database->productos(), p.toCompanion());
    // The second character of the code picks out P4, which alone gets 12.5 in the last number; the
    // detail screenshot shows that product.
    database->upsert(database->precios(), db::Precio{"001", r.code, "01", "", r.precio, r.code[1] == '4' ? 12.5 : 0.0,
                                                     QDateTime(QDate(2024, 5, 1), QTime(9, 0))}
                                              .toCompanion());
    db::StockData s{.empresaId = "001", .producto = r.code, .bodega = "01", .existencia = r.existencia,
                    .updatedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0))};
    database->upsert(database->stock(), s.toCompanion());
    if (r.color.isValid()) {
      database->upsert(database->archivo(), db::ProductImage::companion(QStringLiteral("001"), image, swatch(r.color)));
      ++image;
    }
  }
  return *database;
}

// Waits for the search's reads, which run on a worker of their own.
void settled(till::SearchScreen* screen) {
  till::SearchController* c = screen->controller();
  // Both flags must be down, as the first load and a later search are reported separately. Giving
  // up throws, so no picture is taken of a half-loaded tab.
  if (c && !testsupport::waitUntil([c] { return !c->isLoading() && !c->isSearching(); })) {
    throw std::runtime_error("the search did not finish loading");
  }
}

// The cards as they stand once the tab's fade-in has ended, their pictures in.
till::SearchScreen* faded(till::SearchScreen* screen) {
  settled(screen);
  // Jumps the fade to its last moment, so the picture does not depend on how much time has passed.
  if (auto* c = screen->controller(); c && c->fadeAnimation()) {
    c->fadeAnimation()->setCurrentTime(c->fadeAnimation()->duration());
  }
  testsupport::withPictures(screen);
  // The cards come a few at a time: once all are in, their pictures.
  if (!testsupport::waitUntil([screen] { return !screen->isBuilding(); })) {
    throw std::runtime_error("the search's cards did not come");
  }
  // A second pass, since cards added after the first one had no picture asked for yet.
  testsupport::withPictures(screen);
  return screen;
}

REGISTER_SCREENSHOT("till-search", [](bool dark) -> QWidget* {
  themed(dark);
  catalogue();
  return faded(new till::SearchScreen());
});

REGISTER_SCREENSHOT("till-search-filters", [](bool dark) -> QWidget* {
  themed(dark);
  catalogue();
  auto* screen = faded(new till::SearchScreen());
  if (auto* c = screen->controller()) {
    // Choosing a class starts another search, which the waits inside faded() came too early to
    // cover; hence the same waits again below.
    c->addChoice(QStringLiteral("LACTEOS"));
    c->openEndDrawer();
  }
  settled(screen);
  testsupport::withPictures(screen);
  // The cards come a few at a time: once all are in, their pictures.
  if (!testsupport::waitUntil([screen] { return !screen->isBuilding(); })) {
    throw std::runtime_error("the search's cards did not come");
  }
  testsupport::withPictures(screen);
  return screen;
});

REGISTER_SCREENSHOT("till-product-detail", [](bool dark) -> QWidget* {
  themed(dark);
  db::AppDatabase& database = catalogue();
  const auto& t = database.productos();
  // The catalogue holds one product row and one price row for P4, so a single row is what each of
  // these two reads finds.
  const auto row = database.select(t).where(t.producto.eq(QStringLiteral("P4"))).getSingle();
  const auto& pr = database.precios();
  const auto price = database.select(pr).where(pr.producto.eq(QStringLiteral("P4"))).getSingle();
  // The stock is given by hand and not read; its 12 repeats the quantity seeded for P4.
  return testsupport::withPictures(new till::SingleProductScreen(pos::Product::fromRows(
      row, price, db::StockData{.existencia = 12},
      pos::Product::getImageBlob(database, QStringLiteral("001"), row.archivoImagen))));
});

}  // namespace
