#include "backend/company_switch.h"

#include "backend/api_client.h"
#include "backend/api_service.h"
#include "backend/auth_service.h"
#include "backend/auth_storage.h"
#include "backend/module_codes.h"
#include "backend/session_events.h"
#include "backend/start_data.h"
#include "backend/start_data_check.h"
#include "backend/sync/sync_log.h"
#include "backend/sync/sync_providers.h"
#include "db/app_database.h"
#include "db/company_parameters.h"
#include "db/kept_states.h"
#include "db/db_instance.h"
#include "platform/log.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"

#include <QDateTime>
#include <QPointer>

#include <stdexcept>

namespace backend {

namespace {

Json sessionMap() { return AuthStorage::getUserData().value_or(Json::object()); }

QString sessionCompany() { return StartData::text(sessionMap(), "ciadefault"); }

// How the failure notice names the company the area keeps working for.
QString sessionCompanyName() {
  const Json session = sessionMap();
  for (const char* key : {"cianomcomp", "ciarazonsocial", "ciadefault"}) {
    const QString value = StartData::text(session, key);
    if (!value.isEmpty()) return value;
  }
  return QString();
}

int portOrDefault(const QString& text) {
  bool ok = false;
  const int number = text.trimmed().toInt(&ok, 10);
  return ok ? number : db::CompanyParameters::kDefaultPort;
}

Json identity(const QString& userId, const EmpresaItem& empresa, bool withUser) {
  Json fields;
  if (withUser) fields["usr_id"] = userId.toStdString();
  fields["ciadefault"] = empresa.id.toStdString();
  fields["cianomcomp"] = empresa.nombre.toStdString();
  fields["ciarazonsocial"] = empresa.nombre.toStdString();
  fields["ciaruc"] = empresa.ruc.toStdString();
  return fields;
}

}  // namespace

CompanySwitch::CompanySwitch(CompanySwitchArea area, QObject* parent) : QObject(parent), _area(std::move(area)) {}

void CompanySwitch::clearEmpresas() {
  if (_empresas.empty()) return;
  _empresas.clear();
  emit changed();
}

QCoro::Task<void> CompanySwitch::loadEmpresasFromService(std::shared_ptr<ApiService> api) {
  QPointer<CompanySwitch> self(this);
  const SessionTicket ticket;
  try {
    if (!api) throw std::runtime_error("sin servicio de la API");
    auto fetching = api->getEmpresasAcc();
    const Json list = co_await std::move(fetching);
    // A logout has emptied the list meanwhile: it stays empty.
    if (!self || ticket.ended()) co_return;
    std::vector<EmpresaItem> items;
    if (list.is_array()) {
      for (const Json& map : list) items.push_back(EmpresaItem::fromMap(map));
    }
    _empresas = std::move(items);
    emit changed();
  } catch (...) {
    platform::logLine(QStringLiteral("Cambio de empresa: lista de empresas: ") +
                      failureText(std::current_exception()));
    if (self && !ticket.ended() && _area.listFailed) _area.listFailed(std::current_exception());
  }
}

QCoro::Task<void> CompanySwitch::showEmpresaSelector(std::shared_ptr<ApiService> api,
                                                     platform::ProviderContainer& container) {
  if (_switching) co_return;
  QPointer<CompanySwitch> self(this);
  // After a logout the run ends without a word: the user has left the session.
  const SessionTicket ticket;
  const auto stopped = [&self, &ticket] { return !self || ticket.ended(); };
  _switching = true;
  // However the run ends, the next "Cambiar" may start one.
  struct Running {
    QPointer<CompanySwitch> owner;
    ~Running() {
      if (owner) owner->_switching = false;
    }
  } running{self};

  auto listing = loadEmpresasFromService(api);
  co_await std::move(listing);
  if (stopped()) co_return;

  const QString current = sessionCompany();
  std::optional<int> chosen;
  if (_area.choose) {
    auto asking = _area.choose(_empresas, current);
    chosen = co_await std::move(asking);
  }
  if (stopped()) co_return;
  if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(_empresas.size())) co_return;
  const EmpresaItem empresa = _empresas[*chosen];

  if (empresa.id == current) {
    auto entering = _area.enter(empresa);
    co_await std::move(entering);
    if (stopped()) co_return;
    _area.notice(QStringLiteral("Empresa"), QStringLiteral("Ya estás en ") + empresa.nombre, false);
    co_return;
  }

  std::optional<QString> password;
  if (_area.askPassword) {
    auto asking = _area.askPassword();
    password = co_await std::move(asking);
  }
  if (stopped()) co_return;
  if (!password || password->isEmpty()) {
    _area.notice(QStringLiteral("Atención"), QStringLiteral("Cambio de empresa cancelado"), false);
    co_return;
  }

  auto switching = changeEmpresa(api, StartData::text(sessionMap(), "usr_id"), empresa, *password, container);
  const bool moved = co_await std::move(switching);
  if (stopped()) co_return;
  if (!moved) {
    // The session is the one from before the switch: say why, and which company stays.
    const QString why = _refusal.isEmpty() ? QStringLiteral("Clave incorrecta o error al cambiar") : _refusal;
    _area.notice(QStringLiteral("Error"), why + QStringLiteral("\nSe sigue trabajando en ") + sessionCompanyName(),
                 true);
    co_return;
  }
  // Its first read starts the background synchronisation, which follows the login state.
  container.read(syncBackgroundManagerProvider);
  if (_area.afterSwitch) {
    auto next = _area.afterSwitch();
    co_await std::move(next);
  }
}

QCoro::Task<bool> CompanySwitch::changeEmpresa(std::shared_ptr<ApiService> api, QString userId, EmpresaItem empresa,
                                               QString password, platform::ProviderContainer& container) {
  _refusal.clear();
  if (sessionCompany() == empresa.id) {
    auto entering = _area.enter(empresa);
    co_await std::move(entering);
    co_return true;
  }
  const SessionTicket ticket;
  // What the back end accepted while the disk was full is written before the
  // session leaves its company, if the disk takes it now.
  db::KeptStates::storeEverywhere(QStringLiteral("antes de cambiar de empresa"));
  // What a failed switch puts back.
  const AuthStorage::Snapshot session = AuthStorage::snapshot();
  auto* client = platform::ServiceLocator::instance().tryFind<ApiClient>();
  std::optional<ApiClient::DefaultHeaders> headers;
  if (client) headers = client->defaultHeaders();

  bool moved = false;
  try {
    auto moving = moveSession(std::move(api), std::move(userId), std::move(empresa), std::move(password), container);
    moved = co_await std::move(moving);
  } catch (const SessionNotKept& e) {
    // The session in the chosen company could not be written: the switch is
    // refused and says why.
    platform::logLine(QStringLiteral("Cambio de empresa: ") + QString::fromUtf8(e.what()));
    _refusal = SessionNotKept::message();
  } catch (...) {
    platform::logLine(QStringLiteral("Cambio de empresa: ") + failureText(std::current_exception()));
  }
  if (ticket.ended()) {
    // The logout cleared the session and the headers: nothing of before comes back.
    platform::logLine(QStringLiteral("Cambio de empresa: sesión cerrada durante el cambio; no se restaura nada"));
    co_return false;
  }
  if (!moved) {
    AuthStorage::restore(session);
    // The client is the one registered for the whole run; it is looked up
    // again in case the registrations were dropped meanwhile.
    if (client && headers && platform::ServiceLocator::instance().tryFind<ApiClient>() == client) {
      client->restoreDefaultHeaders(*headers);
    }
    co_return false;
  }
  SessionEvents::instance().announceSessionMoved();
  co_return true;
}

QCoro::Task<bool> CompanySwitch::moveSession(std::shared_ptr<ApiService> api, QString userId, EmpresaItem empresa,
                                             QString password, platform::ProviderContainer& container) {
  QPointer<CompanySwitch> self(this);
  const SessionTicket ticket;
  // After each wait: a logout ends the switch before it writes anything more.
  const auto stopped = [&self, &ticket] { return !self || ticket.ended(); };
  auto* client = platform::ServiceLocator::instance().tryFind<ApiClient>();
  if (!client || !api) throw std::runtime_error("sin cliente de la API");
  AuthService auth(*client);
  auto authenticating = auth.login(userId, password, QString::fromLatin1(modules::kTill), container);
  const bool accepted = co_await std::move(authenticating);
  if (stopped()) co_return false;
  if (!accepted) {
    if (auth.sessionNotKept()) _refusal = SessionNotKept::message();
    co_return false;
  }

  AuthStorage::updateFields(identity(userId, empresa, false));
  try {
    client->setUserAndCompany(UserLogin{userId}, CompanyCode{empresa.id});
  } catch (...) {
    platform::logLine(QStringLiteral("Cambio de empresa: cabeceras: ") + failureText(std::current_exception()));
  }

  auto fetching = api->getDatosInicio(empresa.id);
  const Json startData = co_await std::move(fetching);
  if (stopped()) co_return false;
  auto checking = startDataLetsIn(startData, nullptr);
  const bool letIn = co_await std::move(checking);
  if (!letIn || stopped()) co_return false;

  auto reading = container.readAsync(db::appDatabaseProvider);
  std::shared_ptr<db::AppDatabase> database = co_await std::move(reading);
  if (stopped() || !database) co_return false;
  if (!writeRows(*database, userId, empresa, startData)) co_return false;
  auto creating = createCompanyRow(api, database, empresa, container);
  co_await std::move(creating);
  if (stopped()) co_return false;

  AuthStorage::updateFields(identity(userId, empresa, true));
  auto entering = _area.enter(empresa);
  co_await std::move(entering);
  co_return static_cast<bool>(self);
}

bool CompanySwitch::writeRows(db::AppDatabase& database, const QString& userId, const EmpresaItem& empresa,
                              const Json& startData) {
  // The till sells with the `cajas` row of the company and of the till that
  // the login's `usuarios` row names: the two rows are written together or
  // not at all.
  const QString till = StartData::text(startData, "pvtcodigo");
  const QDateTime now = QDateTime::currentDateTime();
  QString failed = QStringLiteral("No se pudo actualizar datos de usuario local");
  try {
    database.transaction([&] {
      StartData::writeUser(database, userId, StartData::currentSession(), startData, now,
                           QString::fromLatin1(StartData::kSwitchPhonePlaceholder));
      failed = QStringLiteral("No se pudo registrar la caja local");
      StartData::writeTill(database, empresa.id, startData, now);
    });
    return true;
  } catch (...) {
    platform::logLine(QStringLiteral("Cambio de empresa: ") + failed + QStringLiteral(": ") +
                      failureText(std::current_exception()));
  }
  // Rows left by an earlier visit of this company still serve; without them
  // the till would sell at 0 % VAT, price list and warehouse "01".
  if (StartData::hasUserRow(database, userId, empresa.id, till) && StartData::hasTillRow(database, empresa.id, till)) {
    _area.notice(QStringLiteral("Aviso"), failed, false);
    return true;
  }
  _refusal = failed;
  return false;
}

QCoro::Task<void> CompanySwitch::createCompanyRow(std::shared_ptr<ApiService> api,
                                                  std::shared_ptr<db::AppDatabase> database, EmpresaItem empresa,
                                                  platform::ProviderContainer& container) {
  QPointer<CompanySwitch> self(this);
  const SessionTicket ticket;
  try {
    const db::ParametrosTable& table = database->parametros();
    if (database->select(table).where(table.empresa.eq(empresa.id)).getSingleOrNull()) co_return;
    auto fetching = api->getCompania(empresa.id);
    const Json company = co_await std::move(fetching);
    // A logout meanwhile: no logo is fetched and no row written.
    if (!self || ticket.ended()) co_return;
    QByteArray logo;
    const auto img = company.is_object() ? company.find("img") : company.end();
    if (img != company.end() && img->is_number_integer() && img->get<qint64>() >= 1) {
      std::shared_ptr<ApiService> service = container.read(apiServiceProvider);
      auto picture = service->getImagen(QString::number(img->get<qint64>()), QStringLiteral("S"));
      const std::optional<QByteArray> bytes = co_await std::move(picture);
      if (bytes) logo = *bytes;
    }
    if (!self || ticket.ended()) co_return;
    // Identity from the company data, else the selector's entry; the printer
    // set-up as the area gives it.
    db::ParametrosCompanion row =
        db::CompanyParameters::defaultRow(empresa.id, company, QString(), logo, QDateTime::currentDateTime());
    const auto orEntry = [&company](const char* key, const QString& fallback) {
      const QString value = db::CompanyParameters::text(company, key);
      return value.isEmpty() ? fallback : value;
    };
    row.nombre = orEntry("cia_nomext", empresa.nombre);
    row.nombrecomercial = orEntry("cia_nomcomp", empresa.nombre);
    row.ruc = orEntry("cia_idt", empresa.ruc);
    row.direccion = orEntry("cia_dir1", empresa.direccion);
    row.templateIsAsset = false;
    const PrinterSetup printer = _area.printerSetup ? _area.printerSetup() : PrinterSetup{};
    const QString target = printer.destination.trimmed();
    row.destination = target.isEmpty() ? db::CompanyParameters::defaultDestination() : target;
    row.port = qint64(portOrDefault(printer.port));
    const QString paper = printer.paper.trimmed();
    row.paper = paper.isEmpty() ? QString::fromLatin1(db::CompanyParameters::kDefaultPaper) : paper;
    database->insert(table, row);
  } catch (...) {
    platform::logLine(QStringLiteral("Cambio de empresa: parámetros: ") + failureText(std::current_exception()));
    if (self && !ticket.ended()) {
      _area.notice(QStringLiteral("Aviso"), QStringLiteral("No se pudieron crear parámetros locales"), false);
    }
  }
}

}  // namespace backend
