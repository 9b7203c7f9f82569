#pragma once

#include <QString>
#include <Qt>

#include <optional>

namespace shell {

// The application's life-cycle states, as the root hears of them.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// "AppLifecycleState.paused" and so on: the form the root's log lines use.
QString lifecycleStateText(AppLifecycleState state);

// Qt's application states: active -> resumed, inactive -> inactive,
// hidden -> hidden, suspended -> paused. (The quit of the application is
// detached; Qt tells it through aboutToQuit, not through a state.)
AppLifecycleState lifecycleStateFromQt(Qt::ApplicationState state);

}  // namespace shell
