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
#include <QSize>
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

  // The size at which the screen a factory makes now will be shown, for a
  // factory that brings its screen into a state at the layout of that size.
  QSize size() const { return _size; }
  void setSize(const QSize& size) { _size = size; }

 private:
  std::map<QString, ScreenFactory> _screens;
  QSize _size;
};

}  // namespace testsupport

#define VX_SCREENSHOT_CONCAT2(a, b) a##b
#define VX_SCREENSHOT_CONCAT(a, b) VX_SCREENSHOT_CONCAT2(a, b)
#define REGISTER_SCREENSHOT(name, factory)                                              \
  [[maybe_unused]] static const bool VX_SCREENSHOT_CONCAT(vxScreenshot_, __LINE__) = \
      ::testsupport::ScreenshotRegistry::instance().add(QStringLiteral(name), factory)
