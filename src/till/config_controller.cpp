#include "till/config_controller.h"

#include "till/feedback.h"
#include "till/offline_pin.h"
#include "till/settings_printers.h"
#include "till/till_logout.h"
#include "till/till_routes.h"

#include "backend/api_service.h"
#include "backend/auth_storage.h"
#include "backend/start_data.h"
#include "backend/module_codes.h"
#include "backend/sync/sync_providers.h"
#include "db/app_database.h"
#include "db/company_parameters.h"
#include "db/pin_digest.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/prompter.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/empresa_sheet.h"
#include "ui/password_prompt.h"

#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>

namespace till {

namespace {

using Json = backend::Json;

Json sessionMap() { return backend::AuthStorage::getUserData().value_or(Json::object()); }

// The first of `keys` that the session holds with a non-empty text.
QString sessionText(const Json& session, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QString value = backend::StartData::text(session, key);
    if (!value.isEmpty()) return value;
  }
  return {};
}

struct StoredPrinterRow {
  QString nombre, ruc, direccion, ciudad, destination, paper;
  qint64 port = 0;
};

std::optional<StoredPrinterRow> readCompanyRow(db::AppDatabase& database, const QString& empresa) {
  const db::ParametrosTable& table = database.parametros();
  const auto row = database.rawSelectSingleOrNull(
      QStringLiteral("SELECT nombre, ruc, direccion, ciudad, destination, port, paper FROM \"%1\" WHERE empresa = ?")
          .arg(QString::fromUtf8(table.aliasedNameUtf8())),
      {empresa}, {&table});
  if (!row) return std::nullopt;
  StoredPrinterRow stored;
  stored.nombre = row->read<QString>(QStringLiteral("nombre"));
  stored.ruc = row->read<QString>(QStringLiteral("ruc"));
  stored.direccion = row->read<QString>(QStringLiteral("direccion"));
  stored.ciudad = row->read<QString>(QStringLiteral("ciudad"));
  stored.destination = row->read<QString>(QStringLiteral("destination"));
  stored.port = row->read<qint64>(QStringLiteral("port"));
  stored.paper = row->read<QString>(QStringLiteral("paper"));
  return stored;
}

// The port text as saved: a decimal integer, else the default port.
int portOrDefault(const QString& text) {
  bool ok = false;
  const int number = text.trimmed().toInt(&ok, 10);
  return ok ? number : db::CompanyParameters::kDefaultPort;
}

QString paperOrDefault(const QString& text) {
  const QString code = text.trimmed();
  return code.isEmpty() ? QString::fromLatin1(db::CompanyParameters::kDefaultPaper) : code;
}

SettingsPrinters* printers() { return platform::ServiceLocator::instance().tryFind<SettingsPrinters>(); }

const QString kPrinterScheme = QStringLiteral("printer://");

}  // namespace

ConfigController::ConfigController() : _companySwitch(_switchArea()) {
  connect(&_companySwitch, &backend::CompanySwitch::changed, this, &ConfigController::changed);
}

QString ConfigController::defaultDestination() { return db::CompanyParameters::defaultDestination(); }

QString ConfigController::_companyKey() const {
  if (empresaActual) return empresaActual->id;
  return backend::StartData::text(sessionMap(), "ciadefault");
}

QCoro::Task<void> ConfigController::init(std::shared_ptr<backend::ApiService> api, std::shared_ptr<db::AppDatabase> db) {
  QPointer<ConfigController> self(this);
  _api = std::move(api);
  _db = std::move(db);
  try {
    const Json session = sessionMap();
    const QString key = backend::StartData::text(session, "ciadefault");
    if (!key.isEmpty()) {
      empresaActual = backend::EmpresaItem{key, sessionText(session, {"ciaruc"}),
                                  sessionText(session, {"ciarazonsocial", "cianomcomp"}), QString()};
    }
    auto loading = loadLocalParametros();
    co_await std::move(loading);
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("ConfigController.init error: ") + errorText(e));
  }
  if (!self) co_return;
  isLoading = false;
  emit changed();
}

QCoro::Task<void> ConfigController::loadLocalParametros() {
  const Json session = sessionMap();
  const QString key = _companyKey();
  if (key.isEmpty()) {
    nombreEmpresa = sessionText(session, {"ciarazonsocial", "cianomcomp"});
    rucEmpresa = sessionText(session, {"ciaruc"});
    direccionEmpresa.clear();
    ciudadEmpresa.clear();
    destination = defaultDestination();
    port = QStringLiteral("9100");
    paper = QString::fromLatin1(db::CompanyParameters::kDefaultPaper);
    alias = QStringLiteral("Impresora red 1");
    selectedPrinter = QString::fromLatin1(kManual);
    co_return;
  }
  const std::optional<StoredPrinterRow> row = _db ? readCompanyRow(*_db, key) : std::nullopt;
  if (row) {
    platform::logLine(QStringLiteral("[Config] Refrescando datos de empresa..."));
    nombreEmpresa = row->nombre;
    rucEmpresa = row->ruc;
    direccionEmpresa = row->direccion;
    ciudadEmpresa = row->ciudad;
    destination = row->destination;
    port = QString::number(row->port);
    paper = row->paper;
    alias = row->destination;
    selectedPrinter = QString::fromLatin1(kManual);
    co_return;
  }
  platform::logLine(QStringLiteral("[Config] Error tomando datos del getUserData..."));
  nombreEmpresa = empresaActual ? empresaActual->nombre : sessionText(session, {"ciarazonsocial", "cianomcomp"});
  rucEmpresa = empresaActual ? empresaActual->ruc : sessionText(session, {"ciaruc"});
  direccionEmpresa = empresaActual ? empresaActual->direccion : QString();
  ciudadEmpresa.clear();
  destination = defaultDestination();
  port = QStringLiteral("9100");
  paper = QString::fromLatin1(db::CompanyParameters::kDefaultPaper);
}

QCoro::Task<void> ConfigController::loadAvailablePrinters() {
  QPointer<ConfigController> self(this);
  isLoadingPrinters = true;
  emit changed();
  try {
    if (SettingsPrinters* service = printers()) {
      // Both questions at once: the page waits for the slower of the two,
      // not for one after the other.
      auto listing = service->getInstalledPrinters();
      auto asking = service->getDefaultPrinter();
      const QStringList names = co_await std::move(listing);
      const std::optional<QString> preferred = co_await std::move(asking);
      if (!self) co_return;
      QStringList kept;
      for (const QString& name : names) {
        if (name.trimmed().isEmpty() || name.startsWith(QStringLiteral("Error:"))) continue;
        kept.push_back(name);
      }
      availablePrinters = kept;
      if (preferred && availablePrinters.contains(*preferred) && alias.isEmpty()) {
        alias = *preferred;
        destination = kPrinterScheme + *preferred;
        port = QStringLiteral("0");
        selectedPrinter = *preferred;
      }
    }
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("ConfigController.loadAvailablePrinters error: ") + errorText(e));
  }
  if (!self) co_return;
  isLoadingPrinters = false;
  emit changed();
}

void ConfigController::selectSystemPrinter(const QString& name) {
  alias = name;
  destination = kPrinterScheme + name;
  port = QStringLiteral("0");
  selectedPrinter = name;
  emit changed();
}

void ConfigController::selectManualPrinter() {
  selectedPrinter = QString::fromLatin1(kManual);
  destination = defaultDestination();
  port = QStringLiteral("9100");
  alias = QStringLiteral("Impresora manual");
  emit changed();
}

void ConfigController::selectPaper(const QString& code) {
  paper = code;
  emit changed();
}

QCoro::Task<void> ConfigController::savePrinterParams() {
  if (!empresaActual) {
    _feedback(QStringLiteral("Atención"), QStringLiteral("Seleccione una empresa primero"));
    co_return;
  }
  isSaving = true;
  emit changed();
  const QString key = empresaActual->id;
  bool saved = false;
  try {
    if (!_db) throw std::runtime_error("sin base de datos");
    const int portNumber = portOrDefault(port);
    QString target = destination.trimmed();
    if (target.isEmpty()) {
      if (selectedPrinter == QLatin1String(kManual)) {
        target = defaultDestination();
      } else {
        target = kPrinterScheme + selectedPrinter;
        alias = selectedPrinter;
      }
    }
    const QString paperCode = paperOrDefault(paper);
    const QDateTime now = QDateTime::currentDateTime();
    const db::ParametrosTable& table = _db->parametros();
    if (readCompanyRow(*_db, key)) {
      db::ParametrosCompanion update;
      update.destination = target;
      update.port = portNumber;
      update.paper = paperCode;
      update.updatedAt = now;
      _db->update(table, table.empresa.eq(key), update);
    } else {
      // A complete row: the login's defaults, then what the page shows.
      db::ParametrosCompanion row =
          db::CompanyParameters::defaultRow(key, Json::object(), QString(), QByteArray(), now);
      row.nombre = nombreEmpresa;
      row.nombrecomercial = nombreEmpresa;
      row.ruc = rucEmpresa;
      row.direccion = direccionEmpresa;
      row.ciudad = ciudadEmpresa;
      row.destination = target;
      row.port = portNumber;
      row.paper = paperCode;
      _db->insert(table, row);
    }
    saved = true;
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("ConfigController.savePrinterParams error: ") + errorText(e));
  }
  if (saved) {
    _feedback(QStringLiteral("Listo"), QStringLiteral("Parámetros de impresora guardados"));
  } else {
    _feedback(QStringLiteral("Error"), QStringLiteral("No se pudo guardar parámetros"), kErrorRed);
  }
  isSaving = false;
  emit changed();
}

QCoro::Task<void> ConfigController::testPrinter() {
  QPointer<ConfigController> self(this);
  bool answered = false;
  try {
    if (SettingsPrinters* service = printers()) {
      const int portNumber = portOrDefault(port);
      const QString target = destination.trimmed().isEmpty() ? defaultDestination() : destination.trimmed();
      auto testing = service->testPrinter(target, portNumber, paper.trimmed());
      answered = co_await std::move(testing);
    } else {
      platform::logLine(QStringLiteral("ConfigController.testPrinter: no hay servicio de impresoras"));
    }
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("ConfigController.testPrinter error: ") + errorText(e));
  }
  if (!self) co_return;
  if (answered) {
    _feedback(QStringLiteral("Prueba"), QStringLiteral("Impresora respondida correctamente"), QColor(), true);
  } else {
    _feedback(QStringLiteral("Error"), QStringLiteral("No se pudo comunicar con la impresora"), kErrorRed, true);
  }
}

std::optional<QString> ConfigController::pinError(const QString& pin) {
  if (pin.isEmpty()) return QStringLiteral("Ingrese un PIN");
  if (pin.size() != 4) return QStringLiteral("El PIN debe tener 4 dígitos");
  static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
  if (!fourDigits.match(pin).hasMatch()) return QStringLiteral("El PIN debe ser numérico");
  // The offline login refuses this one PIN outright, so it cannot be chosen either.
  if (pin == QLatin1String(OfflinePin::kRefusedPin)) return OfflinePin::refusedMessage();
  return std::nullopt;
}

std::optional<QString> ConfigController::pinConfirmError(const QString& pin, const QString& confirm) {
  if (confirm.isEmpty()) return QStringLiteral("Confirme el PIN");
  if (confirm != pin) return QStringLiteral("El PIN no coincide");
  return std::nullopt;
}

QCoro::Task<void> ConfigController::updateUserPin() {
  const QString login = backend::StartData::text(sessionMap(), "usr_id");
  if (login.isEmpty()) {
    showNotice(QStringLiteral("Atención"), QStringLiteral("No hay usuario en sesión"));
    co_return;
  }
  const std::optional<QString> pinMessage = pinError(pin);
  const std::optional<QString> confirmMessage = pinConfirmError(pin, pinConfirm);
  if (pinMessage || confirmMessage) {
    showNotice(QStringLiteral("Atención"), pinMessage ? *pinMessage : *confirmMessage);
    co_return;
  }
  int changedRows = 0;
  try {
    const QString digest = db::PinDigest::make(pin);
    if (digest.isEmpty()) throw std::runtime_error("no se pudo calcular el resumen del PIN");
    if (!_db) throw std::runtime_error("sin base de datos");
    db::UsuariosCompanion update;
    update.pin = digest;
    update.updatedAt = QDateTime::currentDateTime();
    const db::UsuariosTable& users = _db->usuarios();
    changedRows = _db->update(users, users.login.eq(login), update);
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("ConfigController.updateUserPin error: ") + errorText(e));
  }
  if (changedRows > 0) {
    showNotice(QStringLiteral("Listo"), QStringLiteral("PIN actualizado"));
  } else {
    showNotice(QStringLiteral("Error"), QStringLiteral("No se pudo actualizar el PIN"), kErrorRed);
  }
}

QCoro::Task<void> ConfigController::logout() {
  QPointer<ConfigController> self(this);
  auto& locator = platform::ServiceLocator::instance();
  if (auto* prompter = locator.tryFind<platform::Prompter>()) {
    platform::Dialog dialog;
    dialog.title = QStringLiteral("Cerrar sesión");
    dialog.message = QStringLiteral("¿Seguro que deseas cerrar la sesión actual?");
    dialog.buttons = {QStringLiteral("Cancelar"), QStringLiteral("Cerrar sesión")};
    auto asking = prompter->ask(std::move(dialog));
    const int answer = co_await std::move(asking);
    if (answer != 1) co_return;
  }
  // A confirmed logout always logs out, even when this page went while the
  // dialog was open (a company switch that ended meanwhile replaced it): the
  // dialog belongs to the window, and the cashier asked to leave. A switch
  // on its way ends with the session: it writes nothing after this.
  logOut([self] {
    if (!self) return;
    self->_companySwitch.clearEmpresas();
    self->empresaActual.reset();
    self->nombreEmpresa.clear();
    self->rucEmpresa.clear();
    self->direccionEmpresa.clear();
    self->ciudadEmpresa.clear();
    self->destination.clear();
    self->port.clear();
    self->paper.clear();
    self->pin.clear();
    self->pinConfirm.clear();
    emit self->changed();
  });
}

void ConfigController::_feedback(const QString& title, const QString& message, const QColor& background, bool onPage) {
  // On the page the notice holds the message alone, for 2 seconds.
  if (onPage) {
    showNotice(QString(), message, background, 2000);
  } else {
    showNotice(title, message, background);
  }
}

// ---- Company switch ----

backend::CompanySwitchArea ConfigController::_switchArea() {
  backend::CompanySwitchArea area;
  area.choose = [](std::vector<backend::EmpresaItem> empresas,
                   QString currentId) -> QCoro::Task<std::optional<int>> {
    auto* prompter = platform::ServiceLocator::instance().tryFind<platform::Prompter>();
    if (!prompter) co_return std::nullopt;
    auto asking = ui::EmpresaSheet::ask(*prompter, empresas, currentId, ui::AppTheme::shoppingTheme());
    co_return co_await std::move(asking);
  };
  area.askPassword = [] { return ui::promptForPassword(); };
  area.notice = [](const QString& title, const QString& message, bool isError) {
    showNotice(title, message, isError ? kErrorRed : QColor());
  };
  area.listFailed = [this](std::exception_ptr) {
    _feedback(QStringLiteral("Error"), QStringLiteral("No se pudo cargar lista de empresas"), kErrorRed, true);
  };
  area.enter = [this](backend::EmpresaItem empresa) { return _enter(std::move(empresa)); };
  area.printerSetup = [this] { return backend::PrinterSetup{destination, port, paper}; };
  area.afterSwitch = []() -> QCoro::Task<void> {
    if (auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>()) {
      replaceAllWithPage(*navigator, routes::dataLoading);
    }
    co_return;
  };
  return area;
}

QCoro::Task<void> ConfigController::loadEmpresasFromService() {
  auto loading = _companySwitch.loadEmpresasFromService(_api);
  co_await std::move(loading);
}

QCoro::Task<void> ConfigController::_enter(backend::EmpresaItem empresa) {
  empresaActual = std::move(empresa);
  auto loading = loadLocalParametros();
  co_await std::move(loading);
  emit changed();
}

QCoro::Task<void> ConfigController::showEmpresaSelector() {
  auto selecting = _companySwitch.showEmpresaSelector(_api, platform::ProviderContainer::root());
  co_await std::move(selecting);
}

QCoro::Task<bool> ConfigController::changeEmpresa(std::shared_ptr<backend::ApiService> api, QString userId,
                                                  backend::EmpresaItem empresa, QString password,
                                                  platform::ProviderContainer& container) {
  auto switching = _companySwitch.changeEmpresa(std::move(api), std::move(userId), std::move(empresa),
                                                std::move(password), container);
  co_return co_await std::move(switching);
}

}  // namespace till
