// The shell's screens for the screenshot program: the launcher (both tabs, and
// with the in-memory database warning), the open drawer, the preferences and
// the maintenance page, each left-to-right and right-to-left; the quit's
// cover over the launcher, for a send on its way and asking for room.
#include "platform/paths.h"
#include "platform/service_locator.h"
#include "platform/stack_navigator.h"
#include "shell/app_setting_screen.h"
#include "shell/homes_screen.h"
#include "shell/maintenance_screen.h"
#include "shell/my_app.h"
#include "shell/quit_guard.h"
#include "shell/startup_status.h"
#include "support/screenshot_registry.h"
#include "ui/app_notifier.h"
#include "ui/app_theme.h"
#include "ui/translator.h"

#include <functional>
#include <stdexcept>

namespace {

enum class Scene { apps, admin, drawer, preferences, maintenance, databaseWarning };

// A root in the given theme and direction, then put into `scene`. Nothing is
// written to the user's stores: the theme is applied without being stored.
QWidget* rootIn(Scene scene, bool dark, Qt::LayoutDirection direction) {
  auto& locator = platform::ServiceLocator::instance();
  auto status = std::make_shared<shell::StartupStatus>();
  status->databaseInMemory = scene == Scene::databaseWarning;
  locator.remove<shell::StartupStatus>({}, true);
  locator.put<shell::StartupStatus>(status, {.permanent = true});
  ui::AppNotifier& notifier = locator.put<ui::AppNotifier>(std::make_shared<ui::AppNotifier>(), {.permanent = true});
  ui::Translator::loadFrom(platform::Paths::asset(QStringLiteral("lang/en.json")));
  ui::AppTheme::initTextStyle();
  ui::AppTheme::changeTheme(dark ? ui::ThemeType::dark : ui::ThemeType::light);
  ui::AppTheme::setTextDirection(direction);
  notifier.notifyListeners();

  shell::SyncAccess access;
  access.isLoggedIn = [] { return false; };
  access.readService = []() -> QCoro::Task<std::shared_ptr<shell::SyncControl>> {
    throw std::runtime_error("no synchronisation in screenshots");
    co_return std::shared_ptr<shell::SyncControl>();
  };
  auto* root = new shell::MyApp(&notifier, access);
  auto* launcher = qobject_cast<shell::HomesScreen*>(root->navigator().currentPage());
  switch (scene) {
    case Scene::apps:
    case Scene::databaseWarning:
      break;
    case Scene::admin:
      launcher->selectTab(1);
      break;
    case Scene::drawer:
      launcher->setDrawerOpen(true);
      break;
    case Scene::preferences:
      root->navigator().push(new shell::AppSettingScreen(), QStringLiteral("preferences"));
      break;
    case Scene::maintenance:
      root->navigator().push(new shell::MaintenanceScreen(), QStringLiteral("maintenance"));
      break;
  }
  return root;
}

void registerBothDirections(const char* name, Scene scene) {
  for (const auto& [suffix, direction] :
       {std::pair{"-ltr", Qt::LeftToRight}, std::pair{"-rtl", Qt::RightToLeft}}) {
    testsupport::ScreenshotRegistry::instance().add(
        QString::fromLatin1(name) + QString::fromLatin1(suffix),
        [scene, direction = direction](bool dark) { return rootIn(scene, dark, direction); });
  }
}

[[maybe_unused]] const bool registered = [] {
  registerBothDirections("launcher-apps", Scene::apps);
  registerBothDirections("launcher-admin", Scene::admin);
  registerBothDirections("launcher-drawer", Scene::drawer);
  registerBothDirections("launcher-database-warning", Scene::databaseWarning);
  registerBothDirections("preferences", Scene::preferences);
  registerBothDirections("maintenance", Scene::maintenance);
  for (const auto& [name, reason] : {std::pair{"quit-cover-send", shell::QuitCover::Reason::posts},
                                     std::pair{"quit-cover-room", shell::QuitCover::Reason::room}}) {
    testsupport::ScreenshotRegistry::instance().add(QString::fromLatin1(name), [reason = reason](bool dark) {
      QWidget* root = rootIn(Scene::apps, dark, Qt::LeftToRight);
      auto* cover = new shell::QuitCover(root);
      cover->say(reason);
      return root;
    });
  }
  return true;
}();

}  // namespace
