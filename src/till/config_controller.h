#pragma once

#include "backend/company_switch.h"
#include "backend/empresa_item.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace backend {
class ApiService;
}
namespace db {
class AppDatabase;
}
namespace platform {
class ProviderContainer;
}

namespace till {

// The state of the point-of-sale settings page: the session's company (read
// only), its receipt-printer settings as editable texts stored in its
// `parametros` row, the installed printers, the cashier's offline PIN, the
// printer test and the logout. Registered by type while the page is shown.
class ConfigController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kManual = "manual";

  ConfigController();

  bool isLoading = true;
  std::optional<backend::EmpresaItem> empresaActual;
  QString nombreEmpresa;
  QString rucEmpresa;
  QString direccionEmpresa;
  QString ciudadEmpresa;
  // The printer texts as the page edits them.
  QString destination;
  QString port;
  QString paper;
  QString alias;  // shown and edited, never stored
  QString selectedPrinter = QString::fromLatin1(kManual);
  QStringList availablePrinters;
  bool isLoadingPrinters = false;
  bool isSaving = false;
  QString pin;
  QString pinConfirm;
  bool obscurePin = true;

  // "tcp://" + the default printer host + ":9100".
  static QString defaultDestination();

  // Keeps both, takes the company from the session, loads its parameters;
  // always ends with `isLoading` false.
  QCoro::Task<void> init(std::shared_ptr<backend::ApiService> api, std::shared_ptr<db::AppDatabase> db);
  // The company texts and the printer texts from the company's row or the
  // defaults. Asks for no rebuild (callers do).
  QCoro::Task<void> loadLocalParametros();
  // The installed printers (names that are blank or start with "Error:"
  // dropped) and, for a company without stored printer, the default one.
  QCoro::Task<void> loadAvailablePrinters();

  void selectSystemPrinter(const QString& name);
  void selectManualPrinter();
  void selectPaper(const QString& code);

  // Stores destination, port and paper in the company's `parametros` row
  // (creating the row when the company has none).
  QCoro::Task<void> savePrinterParams();
  // Sends a test to the printer and says whether it answered.
  QCoro::Task<void> testPrinter();

  // The message of the first broken rule, or none.
  static std::optional<QString> pinError(const QString& pin);
  static std::optional<QString> pinConfirmError(const QString& pin, const QString& confirm);
  // Stores the digest of the new PIN in the session user's `usuarios` row.
  QCoro::Task<void> updateUserPin();

  // Asks, then ends the session and returns to the point-of-sale entry page.
  QCoro::Task<void> logout();

  // ---- Company switch (backend::CompanySwitch) ----
  // The companies the user may enter, from the back end, in its order. A
  // failure keeps the list as it was and says so.
  QCoro::Task<void> loadEmpresasFromService();
  const std::vector<backend::EmpresaItem>& empresas() const { return _companySwitch.empresas(); }
  // What "Cambiar" starts: the company list, the selector, the password, the
  // switch and, after it, the data-loading page in place of the whole page
  // stack. A second start while one runs is ignored.
  QCoro::Task<void> showEmpresaSelector();
  bool isSwitching() const { return _companySwitch.isSwitching(); }
  // Logs in again with `password`, moves the session to `empresa` and writes
  // its user, till and (when missing) parameters rows; the new rows take the
  // page's printer texts. True when the session is now in that company; a
  // failure leaves the session as it was.
  QCoro::Task<bool> changeEmpresa(std::shared_ptr<backend::ApiService> api, QString userId,
                                  backend::EmpresaItem empresa, QString password,
                                  platform::ProviderContainer& container);

 signals:
  void changed();

 private:
  QString _companyKey() const;
  // Makes `empresa` the current company and reloads its texts.
  QCoro::Task<void> _enter(backend::EmpresaItem empresa);
  backend::CompanySwitchArea _switchArea();
  void _feedback(const QString& title, const QString& message, const QColor& background = QColor(),
                 bool onPage = false);

  std::shared_ptr<backend::ApiService> _api;
  std::shared_ptr<db::AppDatabase> _db;
  backend::CompanySwitch _companySwitch;
};

}  // namespace till
