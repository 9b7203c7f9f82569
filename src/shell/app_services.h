#pragma once

namespace platform {
class Navigator;
}
namespace ui {
class AppNotifier;
}

namespace shell {

// The application-wide notifier that the root registered, or null.
ui::AppNotifier* appNotifier();
// The navigator of the main window, or null.
platform::Navigator* navigator();

}  // namespace shell
