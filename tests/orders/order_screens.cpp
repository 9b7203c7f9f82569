// The order area's pages for the screenshot program.
#include "support/screenshot_registry.h"

#include "orders/dashboard_screen.h"
#include "orders/full_app_screen.h"
#include "orders/login_screen.h"
#include "orders/profile_screen.h"
#include "platform/paths.h"
#include "ui/app_theme.h"

#include <QTemporaryDir>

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

REGISTER_SCREENSHOT("orders-profile", [](bool dark) -> QWidget* {
  themed(dark);
  return new orders::ProfileScreen();
});

}  // namespace
