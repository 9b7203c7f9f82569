#pragma once

// Screens that the screenshot program renders, light and dark, to PNG files.
//
// An area registers its screens in a source file that it lists with
// vx_add_screenshots(SOURCES ... LIBS ...) in its tests/<area>/CMakeLists.txt:
//
//   REGISTER_SCREENSHOT("launcher", [](bool dark) -> QWidget* { ... });
//
// The factory builds the screen (with its fakes and sample data) for the light
// or the dark theme and returns it; the program sizes, shows, grabs and
// deletes it.
#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace testsupport {

using ScreenFactory = std::function<QWidget*(bool dark)>;

class ScreenshotRegistry {
 public:
  static ScreenshotRegistry& instance();

  // Returns true so that it can initialise a static; a repeated name keeps the first.
  bool add(const QString& name, ScreenFactory factory);
  const std::map<QString, ScreenFactory>& screens() const { return _screens; }

 private:
  std::map<QString, ScreenFactory> _screens;
};

}  // namespace testsupport

#define VX_SCREENSHOT_CONCAT2(a, b) a##b
#define VX_SCREENSHOT_CONCAT(a, b) VX_SCREENSHOT_CONCAT2(a, b)
#define REGISTER_SCREENSHOT(name, factory)                                              \
  [[maybe_unused]] static const bool VX_SCREENSHOT_CONCAT(vxScreenshot_, __LINE__) = \
      ::testsupport::ScreenshotRegistry::instance().add(QStringLiteral(name), factory)
