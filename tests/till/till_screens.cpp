// The till's pages for the screenshot program.
#include "support/screenshot_registry.h"

#include "till/log_in_screen.h"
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

}  // namespace
