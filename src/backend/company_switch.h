#pragma once

#include "backend/empresa_item.h"
#include "backend/json_text.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}
namespace platform {
class ProviderContainer;
}

namespace backend {

class ApiService;

// The printer set-up written into a company's new `parametros` row.
struct PrinterSetup {
  QString destination;  // blank: the default network printer
  QString port;         // not a whole number: 9100
  QString paper;        // blank: "mm80"
};

// What differs between the areas that switch companies: the till's settings
// and the order area's profile.
struct CompanySwitchArea {
  // Shows the companies; the index of the chosen one, none when dismissed.
  std::function<QCoro::Task<std::optional<int>>(std::vector<EmpresaItem> empresas, QString currentId)> choose;
  // Asks for the user's password; none when cancelled or dismissed.
  std::function<QCoro::Task<std::optional<QString>>()> askPassword;
  // A transient notice at the bottom of the window.
  std::function<void(const QString& title, const QString& message, bool isError)> notice;
  // The company list could not be fetched (the list stays as it was).
  std::function<void(std::exception_ptr failure)> listFailed;
  // Makes the company the area's current one and reloads its data.
  std::function<QCoro::Task<void>(EmpresaItem empresa)> enter;
  // The printer set-up of a new `parametros` row.
  std::function<PrinterSetup()> printerSetup;
  // After a successful switch: where the area goes on.
  std::function<QCoro::Task<void>()> afterSwitch;
};

// The company switch of both areas: the company list, the selector, the
// password, a new login, the session moved to the chosen company and its
// user, till and (when missing) parameters rows written.
//
// A switch that fails after it started puts the session (token, key and user
// data) and the API client's default headers back as they were before it,
// so that the area keeps working for the company it shows; the failure
// notice says so. A success tells SessionEvents.
//
// The user and till rows are written together: when that fails and no rows
// of an earlier visit name the company and its till, the switch is refused
// (the till would sell at 0 % VAT with price list and warehouse "01").
//
// A session that cannot be written on this computer (SessionNotKept) refuses
// the switch as above; the notice says so.
//
// A logout wins over a switch on its way (SessionTicket): from the next
// answer on the switch writes nothing, puts nothing back and says nothing.
class CompanySwitch : public QObject {
  Q_OBJECT
 public:
  explicit CompanySwitch(CompanySwitchArea area, QObject* parent = nullptr);

  const std::vector<EmpresaItem>& empresas() const { return _empresas; }
  bool isSwitching() const { return _switching; }
  // Forgets the list (at a logout).
  void clearEmpresas();

  // The companies the user may enter, in the back end's order. A failure
  // keeps the list as it was and goes to the area's `listFailed`.
  QCoro::Task<void> loadEmpresasFromService(std::shared_ptr<ApiService> api);
  // What "Cambiar" starts: the list, the selector, the password, the switch
  // and the area's next step. A second start while one runs is ignored.
  QCoro::Task<void> showEmpresaSelector(std::shared_ptr<ApiService> api, platform::ProviderContainer& container);
  // True when the session is now in `empresa`.
  QCoro::Task<bool> changeEmpresa(std::shared_ptr<ApiService> api, QString userId, EmpresaItem empresa,
                                  QString password, platform::ProviderContainer& container);

 signals:
  void changed();

 private:
  QCoro::Task<bool> moveSession(std::shared_ptr<ApiService> api, QString userId, EmpresaItem empresa,
                                QString password, platform::ProviderContainer& container);
  // The user and till rows of the new company in one transaction. False (the
  // reason in `_refusal`) when they could not be written and no earlier rows
  // serve; a notice "Aviso" when earlier rows serve.
  bool writeRows(db::AppDatabase& database, const QString& userId, const EmpresaItem& empresa, const Json& startData);
  QCoro::Task<void> createCompanyRow(std::shared_ptr<ApiService> api, std::shared_ptr<db::AppDatabase> database,
                                     EmpresaItem empresa, platform::ProviderContainer& container);

  CompanySwitchArea _area;
  std::vector<EmpresaItem> _empresas;
  bool _switching = false;
  // Why the last switch was refused, when the failure notice names it.
  QString _refusal;
};

}  // namespace backend
