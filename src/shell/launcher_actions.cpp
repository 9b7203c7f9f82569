/*
 * Flips the application's theme and text direction, and turns a route name into a page, falling
 * back to a placeholder when no other page is found.
 */
#include "shell/launcher_actions.h"

#include "platform/log.h"
#include "platform/navigator.h"
#include "shell/app_services.h"
#include "shell/launcher_tiles.h"
#include "shell/maintenance_screen.h"
#include "shell/placeholder_screen.h"
#include "ui/app_notifier.h"
#include "ui/app_theme.h"

namespace shell {

void changeTheme() {
  ui::AppNotifier* notifier = appNotifier();
  const ui::ThemeType next = ui::AppTheme::themeType() == ui::ThemeType::light ? ui::ThemeType::dark : ui::ThemeType::light;
  if (notifier) {
    notifier->updateTheme(next);
  } else {
    ui::AppTheme::changeTheme(next);
  }
}

void changeDirection() {
  // The new direction is set before the listeners are told, so whoever reads it during the
  // notification gets the flipped one.
  ui::AppTheme::setTextDirection(ui::AppTheme::textDirection() == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
  if (ui::AppNotifier* notifier = appNotifier()) notifier->notifyListeners();
}

QWidget* createRoutePage(const QString& route) {
  // Checked ahead of the navigator, so this page opens whatever is registered.
  if (route == routes::maintenance) return new MaintenanceScreen();
  if (platform::Navigator* nav = navigator()) {
    if (QWidget* page = nav->createPage(route)) return page;
  }
  return new PlaceholderScreen(route);
}

// The route is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<void> openTilePage(QString route) {
  platform::Navigator* nav = navigator();
  if (!nav) {
    platform::logLine(QStringLiteral("[Launcher] no navigator to open ") + route);
    co_return;
  }
  co_await nav->push(createRoutePage(route), route);
  ui::AppTheme::initTextStyle();
}

}  // namespace shell
