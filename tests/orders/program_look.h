#pragma once

#include "platform/font_loader.h"
#include "ui/app_theme.h"

#include <QApplication>
#include <QPalette>

namespace orderstest {

// The program's fonts, theme, direction and application style sheet, for
// as long as it lives (tests run without them otherwise).
class ProgramLook {
 public:
  ProgramLook() {
    platform::FontLoader::instance().load();
    ui::AppTheme::initTextStyle();
    ui::AppTheme::changeTheme(ui::ThemeType::light);
    ui::AppTheme::setTextDirection(Qt::LeftToRight);
    ui::AppTheme::applyToApplication();
  }
  ~ProgramLook() {
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette());
    ui::AppTheme::resetState();
  }
  ProgramLook(const ProgramLook&) = delete;
  ProgramLook& operator=(const ProgramLook&) = delete;
};

}  // namespace orderstest
