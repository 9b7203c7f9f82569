// The selling screens for the screenshot program: the cart empty and with
// lines, and a saved quote. The sample sale lives in an in-memory database
// and a session written to a temporary documents folder.
#include "backend/auth_storage.h"
#include "db/app_database.h"
#include "platform/key_value_store.h"
#include "platform/paths.h"
#include "platform/service_locator.h"
#include "pos/cart_controller.h"
#include "pos/cart_screen.h"
#include "pos/proforma_screen.h"
#include "pos/saved_carts.h"
#include "support/screenshot_registry.h"
#include "ui/app_theme.h"

#include <QTemporaryDir>
#include <QVariantAnimation>

#include <memory>

namespace {

enum class Scene { emptyCart, cart, cartPaying, proforma };

const QDateTime kWhen(QDate(2024, 5, 1), QTime(9, 0));

void seed(db::AppDatabase& database) {
  db::UsuariosCompanion user;
  user.login = QStringLiteral("ana");
  user.nombres = user.apellidos = user.pin = user.telefono = user.vendedor = user.supervisor = QStringLiteral("x");
  user.caja = QStringLiteral("001");
  user.empresaId = QStringLiteral("001");
  user.archivoImagen = qint64(0);
  user.updatedAt = kWhen;
  database.upsert(database.usuarios(), user);
  database.upsert(database.cajas(), db::Caja{.empresaId = "001", .caja = "001", .descripcion = "Caja Principal",
                                             .bodega = "01", .porcentajeIva = 15, .tipoPrecio = "01", .updatedAt = kWhen}
                                        .toCompanion());
  struct Item {
    const char* code;
    const char* descripcion;
    double factor, precio, descto, stock;
    const char* impuesto;
  };
  const Item items[] = {{"LCH1", "Leche entera 1 L", 12, 14.40, 5, 30, "S"},
                        {"PAN2", "Pan integral", 1, 1.25, 0, 40, "N"},
                        {"CAF3", "Café molido 500 g", 1, 6.80, 10, 1, "S"}};
  for (const Item& i : items) {
    database.upsert(database.productos(),
                    db::Producto{.empresaId = "001", .producto = i.code, .descripcion = QString::fromUtf8(i.descripcion),
                                 .clase = "ABA", .marca = "M", .medida = "UNIDAD", .impuesto = i.impuesto,
                                 .factor = i.factor, .estado = "A", .updatedAt = kWhen}
                        .toCompanion());
    database.upsert(database.precios(), db::Precio{"001", i.code, "01", "P", i.precio, i.descto, kWhen}.toCompanion());
    database.upsert(database.stock(), db::StockData{.empresaId = "001", .producto = i.code, .bodega = "01",
                                                    .existencia = i.stock, .updatedAt = kWhen}
                                          .toCompanion());
  }
}

QWidget* screenIn(Scene scene, bool dark) {
  static QTemporaryDir home;
  auto& locator = platform::ServiceLocator::instance();
  locator.remove<pos::CartController>(QString::fromLatin1(pos::CartController::kTag), true);
  locator.remove<db::AppDatabase>({}, true);
  auto database = std::make_shared<db::AppDatabase>(db::Connection::memory());
  seed(*database);
  locator.put<db::AppDatabase>(database, {.permanent = true});
  platform::Paths::setDocumentsDir(home.path());
  platform::KeyValueStore::start();
  backend::AuthStorage::setUserData(nlohmann::ordered_json{{"ciadefault", "001"}, {"usr_id", "ana"}});
  ui::AppTheme::changeTheme(dark ? ui::ThemeType::dark : ui::ThemeType::light);
  ui::AppTheme::setTextDirection(Qt::LeftToRight);  // as the Spanish texts set it at start
  ui::AppTheme::applyToApplication();

  pos::CartController& cart = pos::CartController::instance();
  // The cart as it stands once its fade-in has ended.
  cart.fadeAnimation()->setCurrentTime(cart.fadeAnimation()->duration());
  QWidget* screen = nullptr;
  auto add = [&](const char* code, const char* size, double quantity) {
    const auto& p = database->productos();
    const auto row = database->select(p).where(p.producto.eq(QString::fromLatin1(code))).getSingle();
    const auto price = database->select(database->precios()).where(database->precios().producto.eq(row.producto)).getFirstOrNull();
    const auto stock = database->select(database->stock()).where(database->stock().producto.eq(row.producto)).getFirstOrNull();
    cart.agregarProductoAlCarrito(pos::Product::fromRows(row, price, stock, std::nullopt), QString::fromUtf8(size), quantity);
  };
  switch (scene) {
    case Scene::emptyCart:
      screen = new pos::CartScreen();
      break;
    case Scene::cart:
      add("LCH1", "Fracción", 6);
      add("PAN2", "Caja", 3);
      add("CAF3", "Caja", 1);
      screen = new pos::CartScreen();
      break;
    case Scene::cartPaying:  // "Pagar" pressed: the icon on its way out
      add("PAN2", "Caja", 3);
      screen = new pos::CartScreen();
      cart.animation()->start();
      cart.animation()->pause();
      cart.animation()->setCurrentTime(750);
      break;
    case Scene::proforma: {
      add("LCH1", "Caja", 1);
      add("PAN2", "Caja", 2);
      const qint64 id = pos::SavedCarts::guardar(cart, true, QStringLiteral("Entregar el lunes"));
      screen = new pos::ProformaScreen(id, {});
      break;
    }
  }
  // Leave the user's own documents folder as it was for the other screens.
  platform::Paths::setDocumentsDir({});
  platform::KeyValueStore::start();
  return screen;
}

REGISTER_SCREENSHOT("pos-cart-empty", [](bool dark) { return screenIn(Scene::emptyCart, dark); });
REGISTER_SCREENSHOT("pos-cart", [](bool dark) { return screenIn(Scene::cart, dark); });
REGISTER_SCREENSHOT("pos-cart-paying", [](bool dark) { return screenIn(Scene::cartPaying, dark); });
REGISTER_SCREENSHOT("pos-proforma", [](bool dark) { return screenIn(Scene::proforma, dark); });

}  // namespace
