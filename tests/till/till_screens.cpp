// The till's pages for the screenshot program.
#include "support/screenshot_registry.h"

#include "till/config_controller.h"
#include "till/config_screen.h"
#include "till/full_app.h"
#include "till/log_in_screen.h"
#include "till/splash_screen.h"
#include "ui/app_theme.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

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

// The settings page as it shows once loaded: a company, two printers, the
// PIN rules' messages.
QWidget* settingsPage(bool dark) {
  themed(dark);
  auto* page = new till::ConfigScreen(nullptr, false);
  till::ConfigController& c = page->controller();
  c.isLoading = false;
  c.empresaActual = till::EmpresaItem{"001", "0991234567001", "Comercial Demo S.A.", "Av. Amazonas 123"};
  c.nombreEmpresa = QStringLiteral("Comercial Demo S.A.");
  c.rucEmpresa = QStringLiteral("0991234567001");
  c.direccionEmpresa = QStringLiteral("Av. Amazonas 123");
  c.ciudadEmpresa = QStringLiteral("Quito");
  c.availablePrinters = {QStringLiteral("EPSON TM-T20"), QStringLiteral("Demo Receipt Printer")};
  c.selectSystemPrinter(QStringLiteral("EPSON TM-T20"));
  c.paper = QStringLiteral("mm80");
  c.pin = QStringLiteral("12");
  emit c.changed();
  return page;
}

REGISTER_SCREENSHOT("till-settings", settingsPage);

// The same page scrolled to its end (printer buttons, PIN, logout).
QWidget* settingsPageEnd(bool dark) {
  QWidget* page = settingsPage(dark);
  QTimer::singleShot(0, page, [page] {
    if (auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("configScroll"))) {
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
  });
  return page;
}

REGISTER_SCREENSHOT("till-settings-end", settingsPageEnd);

}  // namespace
