/*
 * Maps Qt's application states to the shell's own and names those for the log. Both switches list
 * their values without a default, so a compiler can warn when an enumerator is added but not
 * handled.
 */
#include "shell/app_lifecycle_state.h"

namespace shell {

QString lifecycleStateText(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed: return QStringLiteral("AppLifecycleState.resumed");
    case AppLifecycleState::inactive: return QStringLiteral("AppLifecycleState.inactive");
    case AppLifecycleState::hidden: return QStringLiteral("AppLifecycleState.hidden");
    case AppLifecycleState::paused: return QStringLiteral("AppLifecycleState.paused");
    case AppLifecycleState::detached: return QStringLiteral("AppLifecycleState.detached");
  }
  return {};
}

AppLifecycleState lifecycleStateFromQt(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive: return AppLifecycleState::resumed;
    case Qt::ApplicationInactive: return AppLifecycleState::inactive;
    case Qt::ApplicationHidden: return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended: return AppLifecycleState::paused;
  }
  // Reached only by a value outside the four above; it counts as inactive, which AppRootController
  // answers without touching the sync.
  return AppLifecycleState::inactive;
}

}  // namespace shell
