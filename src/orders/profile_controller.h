#pragma once

#include "orders/empresa_item.h"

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
// the local company parameters (read-only), and the logout, which returns to
// the launcher. Made by its screen, not registered.
class ProfileController : public QObject {
  Q_OBJECT
 public:
  // The launcher page that the start-up registers with the navigator.
  static constexpr const char* kLauncherPage = "homes";

  QCoro::Task<void> init(std::shared_ptr<backend::ApiService> api, std::shared_ptr<db::AppDatabase> database);
  // Fills the four company texts from the company's `parametros` row, or
  // from the current company and the session without one. Does not notify.
  void loadLocalParametros();
  // Asks for confirmation, then drops the token header and the session, stops
  // the background synchronisation (login state false) and makes the launcher
  // the only page. A failure shows "Error" / "No se pudo cerrar sesión".
  QCoro::Task<void> logout(platform::ProviderContainer& container);

  static void showSnack(const QString& title, const QString& message, bool isError = false);

  bool isLoading() const { return _isLoading; }
  const std::vector<EmpresaItem>& empresas() const { return _empresas; }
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
  bool _isLoading = true;
  std::vector<EmpresaItem> _empresas;
  std::optional<EmpresaItem> _empresaActual;
  QString _nombreEmpresa;
  QString _rucEmpresa;
  QString _direccionEmpresa;
  QString _ciudadEmpresa;
};

}  // namespace orders
