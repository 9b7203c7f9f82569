#pragma once

#include "backend/company_switch.h"
#include "backend/empresa_item.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}
namespace backend {
class ApiService;
}
namespace platform {
class ProviderContainer;
}

namespace orders {

// The profile tab of the order area: the current company and its data from
// the local company parameters (read-only), the company switch (the shared
// backend::CompanySwitch; afterwards the shell shows a new dashboard) and the
// logout, which returns to the launcher. Made by its screen, not registered.
class ProfileController : public QObject {
  Q_OBJECT
 public:
  using EmpresaItem = backend::EmpresaItem;

  // The launcher page that the start-up registers with the navigator.
  static constexpr const char* kLauncherPage = "homes";

  ProfileController();

  QCoro::Task<void> init(std::shared_ptr<backend::ApiService> api, std::shared_ptr<db::AppDatabase> database);
  // Fills the four company texts from the company's `parametros` row, or
  // from the current company and the session without one. Does not notify.
  void loadLocalParametros();
  // Asks for confirmation, then ends the session (backend::endSession: token
  // and identity headers and the stored session dropped, the products flow and
  // the order in progress emptied, the background synchronisation stopped, a
  // company switch on its way ended) and makes the launcher the only page. A
  // failure shows "Error" / "No se pudo cerrar sesión"; a session the disk
  // could not clear stays on and SessionNotKept's text is shown.
  QCoro::Task<void> logout(platform::ProviderContainer& container);

  // ---- Company switch ----
  // The companies the user may enter. A failure keeps the list and says so
  // ("Sesion expirada" for a 401 or 403).
  QCoro::Task<void> loadEmpresasFromService();
  // What "Cambiar" starts: list, selector, password, switch, then the shell
  // shows a new dashboard of the chosen company.
  QCoro::Task<void> showEmpresaSelector();
  bool isSwitching() const { return _companySwitch.isSwitching(); }
  // The switch itself; new `parametros` rows get the default network
  // printer, port 9100 and paper "mm80".
  QCoro::Task<bool> changeEmpresa(std::shared_ptr<backend::ApiService> api, QString userId, EmpresaItem empresa,
                                  QString password, platform::ProviderContainer& container);
  // After a successful switch: a new API service, the shell on a new dashboard.
  QCoro::Task<void> goToDashboardAndReload();

  static void showSnack(const QString& title, const QString& message, bool isError = false);

  bool isLoading() const { return _isLoading; }
  const std::vector<EmpresaItem>& empresas() const { return _companySwitch.empresas(); }
  const std::optional<EmpresaItem>& empresaActual() const { return _empresaActual; }
  const QString& nombreEmpresa() const { return _nombreEmpresa; }
  const QString& rucEmpresa() const { return _rucEmpresa; }
  const QString& direccionEmpresa() const { return _direccionEmpresa; }
  const QString& ciudadEmpresa() const { return _ciudadEmpresa; }

 signals:
  void changed();

 private:
  std::shared_ptr<db::AppDatabase> _db;
  std::shared_ptr<backend::ApiService> _api;
  backend::CompanySwitchArea switchArea();
  QCoro::Task<void> enter(EmpresaItem empresa);

  bool _isLoading = true;
  std::optional<EmpresaItem> _empresaActual;
  QString _nombreEmpresa;
  QString _rucEmpresa;
  QString _direccionEmpresa;
  QString _ciudadEmpresa;
  backend::CompanySwitch _companySwitch;
};

}  // namespace orders
