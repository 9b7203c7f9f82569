#include "auth_service.h"

#include "api_service.h"
#include "auth_storage.h"
#include "response_shapes.h"
#include "session_events.h"

#include "platform/log.h"
#include "platform/notices.h"
#include "platform/prompter.h"
#include "platform/service_locator.h"

#include <QCryptographicHash>

#include <stdexcept>

namespace backend {
namespace {

// "0:01:30.000000": hours, minutes, seconds and microseconds of a time-out.
QString durationText(Millis value) {
  const qint64 ms = value.count();
  return QStringLiteral("%1:%2:%3.%4")
      .arg(ms / 3600000)
      .arg((ms / 60000) % 60, 2, 10, QLatin1Char('0'))
      .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
      .arg((ms % 1000) * 1000, 6, 10, QLatin1Char('0'));
}

bool hasValue(const Json& map, const char* key) { return map.contains(key) && !map.at(key).is_null(); }

QString textOr(const Json& map, const char* key, const QString& fallback) {
  return hasValue(map, key) ? jsonText(map.at(key)) : fallback;
}

void openRefusal(const Json& answer) {
  const QString title = textOr(answer, "titulo", QStringLiteral("Error"));
  const QString message = textOr(answer, "mensaje", QStringLiteral("Login fallido"));
  auto* prompter = platform::ServiceLocator::instance().tryFind<platform::Prompter>();
  if (!prompter) {
    AuthService::showError(message);
    return;
  }
  platform::Dialog dialog;
  dialog.title = title;
  dialog.message = message;
  dialog.buttons = {QStringLiteral("OK")};
  // Not awaited: the login answers at once while the dialog stays up.
  [](platform::Prompter* p, platform::Dialog d) -> QCoro::Task<void> { co_await p->ask(std::move(d)); }(prompter,
                                                                                                      dialog);
}

QCoro::Task<std::optional<QByteArray>> fetchLogo(platform::ProviderContainer& container, QString imageId) {
  auto service = container.read(apiServiceProvider);
  co_return co_await service->getImagen(imageId, QStringLiteral("S"));
}

}  // namespace

AuthService::AuthService(ApiClient& apiClient, std::shared_ptr<CompanyParametersStore> store)
    : _client(apiClient.api()), _store(std::move(store)) {
  _client.options().connectTimeout = ApiClient::kTimeout;
  _client.options().receiveTimeout = ApiClient::kTimeout;
  _client.options().sendTimeout = ApiClient::kTimeout;
}

QString AuthService::passwordDigest(const QString& password) {
  return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

QCoro::Task<bool> AuthService::login(QString login, QString password, QString module,
                                     platform::ProviderContainer& container) {
  const SessionTicket ticket;
  _sessionNotKept = false;
  QString failureText;
  Json answer;
  try {
    const BaseOptions& options = _client.options();
    platform::logLine(QStringLiteral("[AuthService.login] baseUrl=") + options.baseUrl + QStringLiteral(" connect=") +
                      durationText(options.connectTimeout) + QStringLiteral(" receive=") +
                      durationText(options.receiveTimeout) + QStringLiteral(" send=") +
                      durationText(options.sendTimeout));
    RequestOptions request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/Seguridadweb/getLogin");
    request.body = Json{{"usr_id", login.toStdString()},
                        {"usr_pssd", passwordDigest(password).toStdString()},
                        {"app", "app"},
                        {"modulo", module.toStdString()}};
    request.receiveTimeout = ApiClient::kTimeout;
    request.sendTimeout = ApiClient::kTimeout;
    const Response response = co_await _client.fetch(std::move(request));
    answer = response.data ? *response.data : Json();
  } catch (const HttpFailure& failure) {
    failureText = failure.toString();
  } catch (const std::exception& e) {
    failureText = QString::fromUtf8(e.what());
  }
  if (ticket.ended()) {
    // Logged out while the answer was on its way: it stores nothing.
    platform::logLine(QStringLiteral("AuthService: sesión cerrada durante el login; la respuesta se descarta"));
    co_return false;
  }
  if (!failureText.isEmpty()) {
    showError(QStringLiteral("Login fallido: ") + failureText);
    co_return false;
  }
  if (!answer.is_object()) {
    showError(QStringLiteral("Login fallido: respuesta no válida: ") + jsonText(answer));
    co_return false;
  }
  const bool accepted = hasValue(answer, "idToken") && hasValue(answer, "pKey") && answer.value("success", Json()) == Json(true);
  if (!accepted) {
    openRefusal(answer);
    co_return false;
  }
  if (!answer.at("idToken").is_string() || !answer.at("pKey").is_string()) {
    showError(QStringLiteral("Login fallido: el token o la clave no son textos"));
    co_return false;
  }

  // The whole answer is checked; now the session is written, all or nothing.
  Json userData = answer;
  userData.erase("idToken");
  userData.erase("pKey");
  const AuthStorage::Snapshot previous = AuthStorage::snapshot();
  try {
    AuthStorage::setToken(QString::fromStdString(answer.at("idToken").get<std::string>()));
    AuthStorage::setPkey(QString::fromStdString(answer.at("pKey").get<std::string>()));
    AuthStorage::setUserData(userData);
  } catch (const std::exception& e) {
    // A session that a restart would not find is not begun. The disk is no
    // failure of the connection: the caller says it in its own words.
    _sessionNotKept = dynamic_cast<const SessionNotKept*>(&e) != nullptr;
    AuthStorage::restore(previous);
    if (_sessionNotKept) {
      platform::logLine(QStringLiteral("AuthService error: ") + QString::fromUtf8(e.what()));
    } else {
      showError(QStringLiteral("Login fallido: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
  }
  platform::logLine(QStringLiteral("AuthService Login response: ") + jsonText(userData));

  QString warning;
  try {
    co_await _companyStep(answer, container, ticket);
  } catch (const ApiException& e) {
    warning = e.toString();
  } catch (const NetworkException& e) {
    warning = e.toString();
  } catch (const std::exception& e) {
    warning = QString::fromUtf8(e.what());
  }
  if (!warning.isEmpty()) {
    platform::logLine(QStringLiteral("AuthService post-login warning (no bloquea acceso): ") + warning);
  }
  // A logout during the company step has cleared the session again.
  co_return !ticket.ended();
}

QCoro::Task<void> AuthService::_companyStep(const Json& answer, platform::ProviderContainer& container,
                                            const SessionTicket& ticket) {
  // A logout may come during any wait: from then on no request leaves and
  // nothing is written, so every request and every write is preceded by this.
  const auto loggedOut = [&ticket] {
    if (!ticket.ended()) return false;
    platform::logLine(QStringLiteral("AuthService: sesión cerrada durante el login; se omiten los datos de la compañía"));
    return true;
  };
  const QString empresa = textOr(answer, "ciadefault", QString());
  if (empresa.isEmpty()) {
    // Without a company there is no row to write: a row keyed by an empty text would be wrong.
    platform::logLine(QStringLiteral("AuthService: la respuesta de login no trae \"ciadefault\"; "
                                     "se omiten los datos de la compañía"));
    co_return;
  }
  Json companyRequest = Json::object();
  companyRequest["cia_id"] = answer.at("ciadefault");
  companyRequest["lendata"] = false;
  if (loggedOut()) co_return;
  const Response companyResponse =
      co_await _client.post(QStringLiteral("/Seguridadweb/getCompania"), std::move(companyRequest));
  if (loggedOut()) co_return;
  const Json company = companyResponse.data ? shapes::tryParseJsonIfString(*companyResponse.data) : Json();
  if (!company.is_object()) throw std::runtime_error("respuesta de compañía no válida: " + jsonText(company).toStdString());

  std::shared_ptr<CompanyParametersStore> store = _store;
  if (!store) store = co_await openCompanyParametersStore(container);
  if (loggedOut()) co_return;

  QString online;
  try {
    auto service = container.read(apiServiceProvider);
    const Json params = co_await service->getCxcparam();
    online = textOr(params, "par_online", QString());
  } catch (const ApiException& e) {
    platform::logLine(QStringLiteral("Error obteniendo getCxcparam: ") + e.toString());
  } catch (const NetworkException& e) {
    platform::logLine(QStringLiteral("Error obteniendo getCxcparam: ") + e.toString());
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("Error obteniendo getCxcparam: ") + QString::fromUtf8(e.what()));
  }
  if (loggedOut()) co_return;

  const bool hasLogo = company.contains("img") && company.at("img").is_number_integer() && company.at("img").get<std::int64_t>() > 0;
  const QString imageId = hasLogo ? jsonText(company.at("img")) : QString();
  if (!store->exists(empresa)) {
    QByteArray logo;
    if (hasLogo) logo = (co_await fetchLogo(container, imageId)).value_or(QByteArray());
    if (loggedOut()) co_return;
    store->insertDefault(empresa, company, online, logo);
    platform::logLine(QStringLiteral("AuthService Insert parametros: ") + jsonText(company));
  } else {
    store->refreshIdentity(empresa, company, online);
    platform::logLine(QStringLiteral("AuthService Update parametros: ") + jsonText(company));
  }
  if (hasLogo) {
    const std::optional<QByteArray> logo = co_await fetchLogo(container, imageId);
    if (loggedOut()) co_return;
    if (logo) {
      store->storeLogo(empresa, *logo);
      platform::logLine(QStringLiteral("Imagen guardada en la tabla archivo con id: ") + imageId);
    }
  }
}

void AuthService::showError(const QString& text) {
  platform::logLine(QStringLiteral("AuthService error: ") + text);
  auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>();
  if (!notices) {
    platform::logLine(QStringLiteral("AuthService snackbar skipped: overlay context not ready."));
    return;
  }
  try {
    platform::Notice notice;
    notice.title = QStringLiteral("⚠️ Error de conexión! Login fallido");
    notice.message = text;
    notice.position = platform::Notice::Position::Bottom;
    notice.durationMs = 4000;
    notice.background = QColor(Qt::red);
    notice.foreground = QColor(Qt::white);
    notices->show(notice);
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("AuthService snackbar error: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace backend
