// The till's pages for the screenshot program.
#include "support/screenshot_registry.h"

#include "till/full_app.h"
#include "till/log_in_screen.h"
#include "till/splash_screen.h"
#include "ui/app_theme.h"

namespace {

void themed(bool dark) {
  ui::AppTheme::initTextStyle();
  ui::AppTheme::changeTheme(dark ? ui::ThemeType::dark : ui::ThemeType::light);
  ui::AppTheme::setTextDirection(Qt::LeftToRight);
  ui::AppTheme::applyToApplication();
}

REGISTER_SCREENSHOT("till-login", [](bool dark) -> QWidget* {
  themed(dark);
  return new till::LogInScreen();
});

REGISTER_SCREENSHOT("till-welcome", [](bool dark) -> QWidget* {
  themed(dark);
  return new till::SplashScreen();
});

REGISTER_SCREENSHOT("till-shell", [](bool dark) -> QWidget* {
  themed(dark);
  return new till::FullApp();
});

}  // namespace
