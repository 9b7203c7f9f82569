/*
 * Holds the company data behind the profile page, runs company switches through
 * backend::CompanySwitch and ends the session. init comes first: it stores the API service and the
 * database, takes the current company from the session map and lets loadLocalParametros fill the
 * four texts. The switch calls back through the callbacks built in switchArea, where enter stores
 * the new company and reloads the texts, and goToDashboardAndReload moves the shell. Listeners
 * hear of new values through changed(), which loadLocalParametros leaves to its callers.
 */
#include "orders/profile_controller.h"

#include "backend/api_service.h"
#include "backend/auth_storage.h"
#include "backend/api_exception.h"
#include "backend/session_end.h"
#include "backend/sync/sync_log.h"
#include "db/app_database.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/notices.h"
#include "platform/prompter.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "orders/full_app_controller.h"
#include "ui/app_theme.h"
#include "ui/empresa_sheet.h"
#include "ui/password_prompt.h"

#include <QPointer>

#include <stdexcept>

namespace orders {
namespace {

// An entry of the session map as text; none when absent.
std::optional<QString> sessionEntry(const backend::Json& session, const char* key) {
  // A key that holds JSON null counts as absent, so the callers' value_or fallbacks apply to it as
  // well. Any other value, even an empty text, stops the fallback.
  const auto it = session.find(key);
  if (it == session.end() || it->is_null()) return std::nullopt;
  return backend::jsonText(*it);
}

// Read afresh from the storage at each call. Without a stored session it is an empty object, on
// which every lookup simply finds nothing.
backend::Json session() { return backend::AuthStorage::getUserData().value_or(backend::Json::object()); }

// cianomcomp counts only when ciarazonsocial is absent or null; a ciarazonsocial that is present
// but empty still wins. With neither, the name is empty.
QString sessionName(const backend::Json& s) {
  return sessionEntry(s, "ciarazonsocial").value_or(sessionEntry(s, "cianomcomp").value_or(QString()));
}

}  // namespace

// switchArea() runs during member initialisation. It reads no field and only captures this, and
// _companySwitch is declared last, so the other fields exist by the time the switch receives the
// callbacks.
ProfileController::ProfileController() : _companySwitch(switchArea()) {
  // The switch's own signal is passed on as this one, so a listener needs a single connection for
  // the switch state and the company texts.
  connect(&_companySwitch, &backend::CompanySwitch::changed, this, &ProfileController::changed);
}

QCoro::Task<void> ProfileController::init(std::shared_ptr<backend::ApiService> api,
                                          std::shared_ptr<db::AppDatabase> database) {
  // The database may be null: loadLocalParametros checks it and falls back to the session's data.
  _api = std::move(api);
  _db = std::move(database);
  try {
    const backend::Json s = session();
    const QString company = sessionEntry(s, "ciadefault").value_or(QString());
    if (!company.isEmpty()) {
      // The address starts empty because it is not taken from the session; it appears only once a
      // `parametros` row supplies it.
      _empresaActual = EmpresaItem{.id = company, .ruc = sessionEntry(s, "ciaruc").value_or(QString()),
                                   .nombre = sessionName(s), .direccion = QString()};
    }
    loadLocalParametros();
  } catch (...) {
    platform::logLine(QStringLiteral("[Profile] ") + backend::failureText(std::current_exception()));
  }
  // Reached after a failure too. If the flag stayed set or the signal were left out, the page
  // would never leave its loading state.
  _isLoading = false;
  emit changed();
  co_return;
}

// The texts come as a whole either from the row or from the fallback and are not mixed: an empty
// field in the row stays empty even when the session has a value for it.
void ProfileController::loadLocalParametros() {
  const backend::Json s = session();
  const QString company =
      _empresaActual ? _empresaActual->id : sessionEntry(s, "ciadefault").value_or(QString());
  std::optional<db::Parametro> row;
  // An empty company id or a null database leaves row unset, which leads to the fallback below
  // instead of an error.
  if (!company.isEmpty() && _db) {
    auto& p = _db->parametros();
    const auto rows = _db->select(p).where(p.empresa.eq(company)).limit(1).get();
    if (!rows.empty()) row = rows.front();
  }
  if (row) {
    platform::logLine(QStringLiteral("[Profile] Refrescando datos de empresa..."));
    _nombreEmpresa = row->nombre;
    _rucEmpresa = row->ruc;
    _direccionEmpresa = row->direccion;
    _ciudadEmpresa = row->ciudad;
    return;
  }
  if (!company.isEmpty()) platform::logLine(QStringLiteral("[Profile] Error tomando datos del getUserData..."));
  _nombreEmpresa = _empresaActual ? _empresaActual->nombre : sessionName(s);
  _rucEmpresa = _empresaActual ? _empresaActual->ruc : sessionEntry(s, "ciaruc").value_or(QString());
  _direccionEmpresa = _empresaActual ? _empresaActual->direccion : QString();
  // The city has no fallback source. Without the clear, the previous company's city would stay on
  // view after a switch to a company without a row.
  _ciudadEmpresa.clear();
}

// Without a registered Notices the message is dropped, so callers need no check of their own.
// Being static, it also works when the controller is already gone.
void ProfileController::showSnack(const QString& title, const QString& message, bool isError) {
  auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>();
  if (!notices) return;
  platform::Notice notice{.title = title, .message = message, .position = platform::Notice::Position::Bottom};
  if (isError) {
    notice.background = QColor(Qt::red);
    notice.foreground = QColor(Qt::white);
  }
  notices->show(notice);
}

// The container is held by reference while the dialog waits for its answer, so it must outlive the
// question. Without a registered Prompter nothing is asked and the session ends at once.
QCoro::Task<void> ProfileController::logout(platform::ProviderContainer& container) {
  // The controller can be destroyed while the dialog is open. The pointer is then null and only
  // the fields are skipped; the confirmed logout still goes ahead.
  QPointer<ProfileController> self(this);
  auto& locator = platform::ServiceLocator::instance();
  if (auto* prompter = locator.tryFind<platform::Prompter>()) {
    auto asking = prompter->ask(platform::Dialog{.title = QStringLiteral("Cerrar sesión"),
                                                 .message = QStringLiteral("¿Seguro que deseas cerrar la sesión actual?"),
                                                 .buttons = {QStringLiteral("Cancelar"), QStringLiteral("Cerrar sesión")},
                                                 .dismissible = false});
    const int choice = co_await std::move(asking);
    // The answer is compared with the button's position: 0 is "Cancelar", 1 is "Cerrar sesión".
    // Anything but 1 leaves the session as it is.
    if (choice != 1) co_return;
  }
  try {
    // No session is left to synchronise, and a company switch on its way
    // writes nothing after this.
    backend::endSession(container);
    // Cleared only after endSession has returned. When it throws, the company stays on view,
    // matching a session that is still on.
    if (self) {
      _empresaActual.reset();
      _nombreEmpresa.clear();
      _rucEmpresa.clear();
      _direccionEmpresa.clear();
      _ciudadEmpresa.clear();
      emit changed();
    }
    auto* navigator = locator.tryFind<platform::Navigator>();
    if (!navigator) throw std::runtime_error("Navigator no registrado");
    // The launcher is created before any page is replaced, so a null result leaves the current
    // pages in place.
    QWidget* launcher = navigator->createPage(QString::fromLatin1(kLauncherPage));
    if (!launcher) throw std::runtime_error("el lanzador no está registrado");
    navigator->replaceAll(launcher, QString::fromLatin1(kLauncherPage));
  } catch (const backend::SessionNotKept& e) {
    // The disk could not let the session go: it is still on, and said so.
    platform::logLine(QStringLiteral("[Profile] Error en logout: ") + e.text());
    showSnack(QStringLiteral("Error"), e.text(), true);
  } catch (...) {
    platform::logLine(QStringLiteral("[Profile] Error en logout: ") + backend::failureText(std::current_exception()));
    showSnack(QStringLiteral("Error"), QStringLiteral("No se pudo cerrar sesión"), true);
  }
}

// ---- Company switch ----

backend::CompanySwitchArea ProfileController::switchArea() {
  backend::CompanySwitchArea area;
  // Captures nothing, because a coroutine lambda's captures live in the lambda object and not in
  // the coroutine's frame. The parameters are taken by value so that they last across the
  // co_await.
  area.choose = [](std::vector<EmpresaItem> empresas, QString currentId) -> QCoro::Task<std::optional<int>> {
    auto* prompter = platform::ServiceLocator::instance().tryFind<platform::Prompter>();
    if (!prompter) co_return std::nullopt;
    auto asking = ui::EmpresaSheet::ask(*prompter, empresas, currentId, ui::AppTheme::shoppingManagerTheme());
    co_return co_await std::move(asking);
  };
  area.askPassword = [] { return ui::promptForPassword(); };
  area.notice = [](const QString& title, const QString& message, bool isError) { showSnack(title, message, isError); };
  // The failure is rethrown here just to sort it by type. A 401 or 403 gives the expired-session
  // text, another ApiException its own message; a 500 with an empty message, or any other type,
  // keeps the general text. The empty catch stops the exception from leaving the callback.
  area.listFailed = [](std::exception_ptr failure) {
    QString title = QStringLiteral("Error");
    QString message = QStringLiteral("No se pudo cargar lista de empresas");
    try {
      std::rethrow_exception(failure);
    } catch (const backend::ApiException& e) {
      if (e.statusCode() == 401 || e.statusCode() == 403) {
        title = QStringLiteral("Sesion expirada");
        message = QStringLiteral("Tu sesion ya no es valida. Inicia sesion nuevamente.");
      } else if (!e.message().isEmpty()) {
        message = e.message();
      }
    } catch (...) {
    }
    showSnack(title, message, true);
  };
  area.enter = [this](EmpresaItem empresa) { return enter(std::move(empresa)); };
  // The order area has no printer fields: a new company gets the defaults.
  area.printerSetup = [] { return backend::PrinterSetup{QString(), QStringLiteral("9100"), QStringLiteral("mm80")}; };
  area.afterSwitch = [this] { return goToDashboardAndReload(); };
  return area;
}

// The order matters: loadLocalParametros looks up the row by the id in _empresaActual, and
// listeners read the texts as soon as changed() fires.
QCoro::Task<void> ProfileController::enter(EmpresaItem empresa) {
  _empresaActual = std::move(empresa);
  loadLocalParametros();
  emit changed();
  co_return;
}

QCoro::Task<void> ProfileController::loadEmpresasFromService() {
  auto loading = _companySwitch.loadEmpresasFromService(_api);
  co_await std::move(loading);
}

QCoro::Task<void> ProfileController::showEmpresaSelector() {
  auto selecting = _companySwitch.showEmpresaSelector(_api, platform::ProviderContainer::root());
  co_await std::move(selecting);
}

// The result is passed on unchanged from the switch. No field is written here; that is left to
// enter().
QCoro::Task<bool> ProfileController::changeEmpresa(std::shared_ptr<backend::ApiService> api, QString userId,
                                                   EmpresaItem empresa, QString password,
                                                   platform::ProviderContainer& container) {
  auto switching = _companySwitch.changeEmpresa(std::move(api), std::move(userId), std::move(empresa),
                                                std::move(password), container);
  co_return co_await std::move(switching);
}

// The API service is invalidated before the dashboard is refreshed, so that the refresh can read a
// new one. A missing shell is thrown as an exception to share the error notice with a failure
// inside the shell.
QCoro::Task<void> ProfileController::goToDashboardAndReload() {
  platform::ProviderContainer::root().invalidate(backend::apiServiceProvider);
  try {
    auto* shell = platform::ServiceLocator::instance().tryFind<FullAppController>(
        QString::fromLatin1(FullAppController::kTag));
    if (!shell) throw std::runtime_error("no hay pantalla principal de órdenes");
    shell->moveToTab(FullAppController::Dashboard);
    shell->refreshDashboardForNewEmpresa();
    showSnack(QStringLiteral("Empresa cambiada"), QStringLiteral("Dashboard actualizado con la nueva empresa"));
  } catch (...) {
    showSnack(QStringLiteral("Error"),
              QStringLiteral("No se pudo cambiar la empresa: ") + backend::failureText(std::current_exception()), true);
  }
  co_return;
}

}  // namespace orders
