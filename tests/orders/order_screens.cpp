// The order area's pages for the screenshot program.
#include "support/screenshot_registry.h"

#include "orders/dashboard_screen.h"
#include "orders/full_app_screen.h"
#include "orders/login_screen.h"
#include "orders/profile_screen.h"
#include "backend/auth_storage.h"
#include "db/app_database.h"
#include "db/db_instance.h"
#include "platform/paths.h"
#include "platform/provider_container.h"
#include "ui/app_theme.h"

#include <QTemporaryDir>

#include <qcorotask.h>

namespace {

void themed(bool dark) {
  // The pages open the database: keep it in a throw-away home.
  static QTemporaryDir home;
  platform::Paths::setDocumentsDir(home.filePath(QStringLiteral("documents")));
  platform::Paths::setAppSupportDir(home.filePath(QStringLiteral("support")));
  platform::Paths::setConfigDir(home.filePath(QStringLiteral("config")));
  ui::AppTheme::initTextStyle();
  ui::AppTheme::changeTheme(dark ? ui::ThemeType::dark : ui::ThemeType::light);
  ui::AppTheme::setTextDirection(Qt::LeftToRight);
  ui::AppTheme::applyToApplication();
}

REGISTER_SCREENSHOT("orders-login", [](bool dark) -> QWidget* {
  themed(dark);
  return new orders::LoginScreen();
});

REGISTER_SCREENSHOT("orders-shell", [](bool dark) -> QWidget* {
  themed(dark);
  return new orders::ShoppingManagerFullApp();
});

// A session of the company "001" with a customer and two stored orders.
void seedOrders() {
  backend::AuthStorage::setUserData(
      backend::Json{{"ciadefault", "001"}, {"cianomcomp", "Distribuidora Andina"}, {"ciaruc", "0990011223001"}});
  auto database = QCoro::waitFor(platform::ProviderContainer::root().readAsync(db::appDatabaseProvider));
  const QDateTime now = QDateTime::currentDateTime();
  database->upsert(database->clientes(),
                   db::Cliente{.empresaId = "001", .idt = "0911", .nombreRazonsocial = "Comercial El Sol S.A.",
                               .updatedAt = now}
                       .toCompanion());
  for (qint64 id : {41, 42}) {
    database->upsert(database->ordenes(),
                     db::Ordene{.empresaId = "001", .id = id, .noorden = QString::number(id), .fecha = now,
                                .cliente = "0911", .vendedor = "V01", .puntoentrega = "", .ruta = "R",
                                .estado = id == 41 ? "E" : "P", .updatedAt = now}
                         .toCompanion());
    database->upsert(database->ordenes1(),
                     db::Ordenes1Data{.empresaId = "001", .id = id, .linea = 1, .producto = "P1", .cantidad = 3,
                                      .precio = 412.5, .subtotal = 1237.5 * id / 10, .updatedAt = now}
                         .toCompanion());
  }
}

REGISTER_SCREENSHOT("orders-dashboard", [](bool dark) -> QWidget* {
  themed(dark);
  seedOrders();
  return new orders::DashboardScreen();
});

REGISTER_SCREENSHOT("orders-profile", [](bool dark) -> QWidget* {
  themed(dark);
  return new orders::ProfileScreen();
});

}  // namespace
