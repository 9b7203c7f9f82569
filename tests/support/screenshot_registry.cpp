/*
 * Holds the registry in a function-local static, so it is built before the first registration from
 * another file's static initialiser.
 */
#include "screenshot_registry.h"

namespace testsupport {

ScreenshotRegistry& ScreenshotRegistry::instance() {
  static ScreenshotRegistry registry;
  return registry;
}

bool ScreenshotRegistry::add(const QString& name, ScreenFactory factory) {
  _screens.try_emplace(name, std::move(factory));
  return true;
}

}  // namespace testsupport
