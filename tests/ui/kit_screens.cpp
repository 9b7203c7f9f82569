// The kit page for the screenshot program, in both themes, left-to-right and
// right-to-left.
#include "kit_gallery.h"

#include "ui/app_theme.h"

#include "support/screenshot_registry.h"

#include <QWidget>

namespace {

QWidget* kitPage(bool dark, Qt::LayoutDirection direction) {
  ui::AppTheme::initTextStyle();
  ui::AppTheme::changeTheme(dark ? ui::ThemeType::dark : ui::ThemeType::light);
  ui::AppTheme::setTextDirection(direction);
  ui::AppTheme::applyToApplication();
  QWidget* page = uitest::buildKitGallery();
  page->setLayoutDirection(direction);
  // Other screens of the run start from the usual direction.
  ui::AppTheme::setTextDirection(Qt::LeftToRight);
  return page;
}

}  // namespace

REGISTER_SCREENSHOT("ui-kit", [](bool dark) { return kitPage(dark, Qt::LeftToRight); });
REGISTER_SCREENSHOT("ui-kit-rtl", [](bool dark) { return kitPage(dark, Qt::RightToLeft); });
