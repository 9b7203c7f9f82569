// The till's pages for the screenshot program.
#include "support/screenshot_registry.h"

#include "backend/auth_storage.h"
#include "till/config_controller.h"
#include "till/config_screen.h"
#include "till/full_app.h"
#include "till/home_controller.h"
#include "till/home_screen.h"
#include "till/log_in_controller.h"
#include "till/log_in_screen.h"
#include "till/splash_screen.h"
#include "till/splash_screen2.h"
#include "till/splash_screen2_controller.h"
#include "ui/app_theme.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// Each registered builder sets the theme, creates one page and puts it into a fixed state for the
// picture. The theme belongs to the whole application, so themed() runs at the start of each
// builder and a light picture does not inherit the settings of a dark one. Where a particular
// state is wanted, the builder writes the controller's public fields directly and then emits
// changed(), which tells the page to show them. Dates, names and messages are constants, so the
// pictures do not vary with the clock or with stored data.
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

// The login page while the PIN login is locked.
REGISTER_SCREENSHOT("till-login-locked", [](bool dark) -> QWidget* {
  themed(dark);
  auto* page = new till::LogInScreen();
  page->controller().pinLockedUntil = QDateTime(QDate(2026, 3, 5), QTime(14, 8, 9));
  // Assigning the field notifies nobody, so the signal is emitted by hand once the value is in
  // place.
  emit page->controller().changed();
  return page;
});

// The login page while the local database cannot be opened.
REGISTER_SCREENSHOT("till-login-no-database", [](bool dark) -> QWidget* {
  themed(dark);
  auto* page = new till::LogInScreen();
  // The text comes from the controller's own message function, so the picture shows the program's
  // wording around a sample path.
  page->controller().databaseUnavailable = till::LogInController::databaseUnavailableMessage(
      QStringLiteral("C:\\Users\\ana\\Documents\\vextoradesktop\\app_database.db"));
  emit page->controller().changed();
  return page;
});

// The data-loading page, not loading, greeting the cashier of the session by
// name as it does after a login.
till::SplashScreen2* dataLoadingPage(bool dark) {
  themed(dark);
  // Keeps the stored session so that it can be put back. The order matters: the sample name must
  // be stored before the page is built, because the page picks it up while being constructed, and
  // the old data return only after that.
  const std::optional<backend::Json> before = backend::AuthStorage::getUserData();
  backend::AuthStorage::updateFields(backend::Json{{"usr_nombre", "Ana"}, {"usr_apellido", "Mora"}});
  auto* page = new till::SplashScreen2(nullptr, false);
  // When there was no session before, an empty object is stored, so the sample name does not
  // remain for later pictures.
  backend::AuthStorage::setUserData(before.value_or(backend::Json::object()));
  return page;
}

// The data-loading page after a failed read.
REGISTER_SCREENSHOT("till-data-loading-failed", [](bool dark) -> QWidget* {
  auto* page = dataLoadingPage(dark);
  auto* controller = new till::SplashScreen2Controller(nullptr);
  // The page becomes the controller's parent, so Qt deletes the controller together with the page.
  controller->setParent(page);
  controller->failure = QStringLiteral("database disk image is malformed");
  // Binding comes last, when the failure text is already set, so no further signal is needed.
  page->bind(controller);
  return page;
});

// The data-loading page when the database cannot be opened.
REGISTER_SCREENSHOT("till-data-loading-no-database", [](bool dark) -> QWidget* {
  auto* page = dataLoadingPage(dark);
  // No controller is bound in this case; the page is told of the failure directly.
  page->openingFailed(QStringLiteral("Cannot create the folder C:/Users/ana/Documents/vextoradesktop"));
  return page;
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
  // No load runs for this picture, so the flag is cleared by hand and the fields below stand in
  // for what a load would fill.
  c.isLoading = false;
  c.empresaActual = backend::EmpresaItem{"001", "0991234567001", "Comercial Demo S.A.", "Av. Amazonas 123"};
  c.nombreEmpresa = QStringLiteral("Comercial Demo S.A.");
  c.rucEmpresa = QStringLiteral("0991234567001");
  c.direccionEmpresa = QStringLiteral("Av. Amazonas 123");
  c.ciudadEmpresa = QStringLiteral("Quito");
  c.availablePrinters = {QStringLiteral("EPSON TM-T20"), QStringLiteral("Demo Receipt Printer")};
  // Uses the controller's method and not a bare assignment, so that the print destination follows
  // the selection. The list is filled first, so the chosen name is one of its entries.
  c.selectSystemPrinter(QStringLiteral("EPSON TM-T20"));
  c.paper = QStringLiteral("mm80");
  // A two-character PIN is what makes the rules' messages appear.
  c.pin = QStringLiteral("12");
  emit c.changed();
  return page;
}

REGISTER_SCREENSHOT("till-settings", settingsPage);

// The same page scrolled to its end (printer buttons, PIN, logout).
QWidget* settingsPageEnd(bool dark) {
  QWidget* page = settingsPage(dark);
  // A scroll bar has no useful maximum until the page has been laid out, so the jump is put off to
  // the event loop. Passing the page as context drops the call if the page is destroyed first.
  QTimer::singleShot(0, page, [page] {
    if (auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("configScroll"))) {
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
  });
  return page;
}

REGISTER_SCREENSHOT("till-settings-end", settingsPageEnd);

// Builds one row of the sales list. The customer and detail texts are read as UTF-8 because they
// hold accents, as in "Juan Pérez", which would be garbled as Latin-1; label and status are plain
// ASCII.
till::VentaItem venta(qint64 id, const char* cliente, double total, const char* label, const char* status,
                      const char* detalle) {
  till::VentaItem item;
  item.venta.id = id;
  item.venta.status = QString::fromLatin1(status);
  item.clienteNombre = QString::fromUtf8(cliente);
  item.total = total;
  item.estadoLabel = QString::fromLatin1(label);
  item.detalle = QString::fromUtf8(detalle);
  // All rows share one fixed moment, stored as milliseconds since the epoch.
  item.fecha = QDateTime(QDate(2026, 3, 5), QTime(14, 7)).toMSecsSinceEpoch();
  return item;
}

// The sales list with one sale of each kind.
QWidget* salesList(bool dark) {
  themed(dark);
  auto* page = new till::HomeScreen(nullptr);
  till::HomeController& c = page->controller();
  // The status alone does not tell the rows apart: the last three are all "C" and differ by label,
  // "Cerrada", "Enviada" and "Error". Details are given for two of them, so rows with and without
  // that text are both shown.
  c.ventas = {venta(5, "CONSUMIDOR FINAL", 0, "Activa", "A", ""),
              venta(4, "Juan Pérez", 12.5, "Cerrada", "C", "Entrega a domicilio"),
              venta(3, "Comercial Andina S.A.", 245.8, "Enviada", "C", ""),
              venta(2, "0912345678", 18, "Error", "C",
                    "Sin conexión con el servidor. La venta se reintentará automáticamente.")};
  emit c.changed();
  return page;
}

REGISTER_SCREENSHOT("till-sales-list", salesList);

}  // namespace
