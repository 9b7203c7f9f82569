#include "api_service.h"

#include "app_config.h"
#include "auth_storage.h"
#include "http_client_provider.h"
#include "module_codes.h"
#include "response_shapes.h"
#include "session_header_hook.h"

#include "platform/log.h"

namespace backend {
namespace {

RequestOptions makeRequest(const char* method, const QString& path,
                           std::vector<std::pair<QString, QString>> query = {}, std::optional<Json> body = {}) {
  RequestOptions request;
  request.method = QString::fromLatin1(method);
  request.path = path;
  request.query = std::move(query);
  request.body = std::move(body);
  return request;
}

QString till(const char* rest) { return QString::fromLatin1(modules::kTillPath) + QString::fromLatin1(rest); }
QString orders(const char* rest) { return QString::fromLatin1(modules::kOrdersPath) + QString::fromLatin1(rest); }

}  // namespace

ApiService::ApiService(std::shared_ptr<HttpClient> api, std::shared_ptr<HttpClient> report)
    : _api(std::move(api)), _report(std::move(report)) {}

QCoro::Task<Json> ApiService::call(HttpClient& client, RequestOptions request, Shape shape, QString failureText) {
  std::optional<shapes::TransportError> error;
  try {
    Response response = co_await client.fetch(std::move(request));
    if (response.statusCode != 200) throw ApiException(failureText, response.statusCode);
    switch (shape) {
      case Shape::Map: co_return shapes::parseResponseToMap(response.data);
      case Shape::FormA: co_return shapes::listFormA(response.data);
      case Shape::FormB: co_return shapes::listFormB(response.data);
    }
    co_return Json::object();
  } catch (const HttpFailure& failure) {
    error = shapes::handleTransportError(failure);
  }
  shapes::raise(*error);
}

QCoro::Task<Json> ApiService::getDatosInicio(QString caja) {
  return call(*_report, makeRequest("GET", till("/getDatosInicio"), {{QStringLiteral("caja"), caja}}), Shape::Map,
              QStringLiteral("Error al obtener datos de inicio"));
}

QCoro::Task<Json> ApiService::getCxcparam() {
  return call(*_report, makeRequest("GET", QStringLiteral("/Cxcp01/getRegistro")), Shape::Map,
              QStringLiteral("Error al obtener cxcparam datos de inicio"));
}

QCoro::Task<Json> ApiService::getParamsVendedor() {
  return call(*_report, makeRequest("GET", orders("/getParamsVendedor")), Shape::Map,
              QStringLiteral("Error getParamsVendedor"));
}

QCoro::Task<Json> ApiService::getResumenOrdenes() {
  return call(*_report, makeRequest("GET", orders("/getResumen")), Shape::Map,
              QStringLiteral("Error getResumenOrdenes"));
}

QCoro::Task<Json> ApiService::getDatosCierre(QString caja) {
  return call(*_report, makeRequest("GET", till("/getDatosCierre"), {{QStringLiteral("caja"), caja}}), Shape::Map,
              QStringLiteral("Error getDatosCierre"));
}

QCoro::Task<Json> ApiService::getFormasPagoCierre(QString caja) {
  return call(*_report, makeRequest("GET", till("/CargaGridCierre"), {{QStringLiteral("caja"), caja}}), Shape::FormA,
              QStringLiteral("Error getFormasPagoCierre"));
}

QCoro::Task<Json> ApiService::getExistenciasBodegas(QString producto) {
  return call(*_report,
              makeRequest("GET", QStringLiteral("/Invp08/CargaExistencias"),
                          {{QStringLiteral("producto"), producto}, {QStringLiteral("bodega"), QString()}}),
              Shape::FormA, QStringLiteral("Error getExistenciasBodegas"));
}

QCoro::Task<Json> ApiService::getListOrdenes(std::optional<QString> query, std::optional<QString> query1,
                                             std::optional<QString> fecha, std::optional<QString> notrx,
                                             QString limit) {
  Json body = Json::object();
  const std::pair<const char*, const std::optional<QString>*> optional[] = {
      {"query", &query}, {"query1", &query1}, {"fecha", &fecha}, {"notrx", &notrx}};
  for (const auto& [key, value] : optional) {
    if (*value) body[key] = (*value)->toStdString();
  }
  body["start"] = "0";
  body["limit"] = limit.toStdString();
  return call(*_api, makeRequest("POST", orders("/getListOrdenes"), {}, std::move(body)), Shape::FormA,
              QStringLiteral("Error getListOrdenes"));
}

QCoro::Task<Json> ApiService::getCatalogClientes() {
  return call(*_api, makeRequest("GET", QStringLiteral("/CatalogosService/clientes")), Shape::FormB,
              QStringLiteral("Error al obtener catálogo de clientes"));
}

QCoro::Task<Json> ApiService::procesarCierre(Json request) {
  return call(*_api, makeRequest("POST", till("/Cierre"), {}, std::move(request)), Shape::Map,
              QStringLiteral("Error procesarCierre"));
}

QCoro::Task<Json> ApiService::getCompania(QString companyCode) {
  Json body{{"cia_id", companyCode.toStdString()}, {"lendata", false}};
  return call(*_api, makeRequest("POST", QStringLiteral("/Seguridadweb/getCompania"), {}, std::move(body)), Shape::Map,
              QStringLiteral("Error al obtener datos de la compañia"));
}

bool ApiService::_shouldFallbackEmpresasAcc(const HttpFailure& failure) {
  const int status = failure.response() ? failure.response()->statusCode : -1;
  if (status != 404 && status != 500) return false;
  const QString marker = QStringLiteral("resteasy");
  if (failure.message().toLower().contains(marker)) return true;
  if (failure.response() && failure.response()->data && jsonText(*failure.response()->data).toLower().contains(marker)) {
    return true;
  }
  return failure.request().url.toString().toLower().contains(QStringLiteral("/seguridadweb/getempresasacc"));
}

QCoro::Task<Json> ApiService::getEmpresasAcc() {
  Headers headers{{QStringLiteral("app"), QStringLiteral("S")}};
  const QString token = AuthStorage::getToken().value_or(QString());
  const QString key = AuthStorage::getPkey().value_or(QString());
  if (!token.isEmpty()) headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
  if (!key.isEmpty()) headers.set(QStringLiteral("pKey"), key);
  const Json user = AuthStorage::getUserData().value_or(Json::object());
  const std::pair<const char*, const char*> identity[] = {{"usr_id", "usr_id"}, {"cia_id", "ciadefault"}};
  for (const auto& [header, entry] : identity) {
    const QString value = user.contains(entry) && !user.at(entry).is_null() ? jsonText(user.at(entry)) : QString();
    if (!value.isEmpty()) headers.set(QString::fromLatin1(header), value);
  }
  auto request = [&](const QString& path) {
    RequestOptions options = makeRequest("POST", path);
    options.headers = headers;
    return options;
  };

  std::optional<HttpFailure> failure;
  std::optional<Response> response;
  try {
    response = co_await _api->fetch(request(QStringLiteral("/Seguridadweb/getEmpresasAcc")));
  } catch (const HttpFailure& f) {
    failure.emplace(f);
  }
  if (failure && _shouldFallbackEmpresasAcc(*failure)) {
    const QString defaultHost = QUrl(AppConfig::defaultBackendAddress()).host();
    if (!defaultHost.isEmpty() && AppConfig::baseUrlApi().contains(defaultHost)) {
      try {
        response = co_await _api->fetch(request(AppConfig::companyListFallbackAddress()));
        failure.reset();
      } catch (const HttpFailure& f) {
        failure.emplace(f);
      }
    }
  }
  if (failure) shapes::raise(shapes::handleTransportError(*failure));
  if (response->statusCode != 200) {
    throw ApiException(QStringLiteral("Error al obtener datos de getEmpresasAcc"), response->statusCode);
  }
  co_return shapes::listFormC(response->data);
}

QCoro::Task<std::optional<QByteArray>> ApiService::getImagen(QString id, QString seg,
                                                             std::function<void(RequestOptions&)> claim) {
  RequestOptions request = makeRequest("GET", QStringLiteral("/Map/imageViewer"),
                                       {{QStringLiteral("id"), id}, {QStringLiteral("seg"), seg}});
  request.headers.set(QStringLiteral("Accept"), QStringLiteral("application/octet-stream"));
  request.responseType = ResponseType::Bytes;
  if (claim) claim(request);
  try {
    Response response = co_await _report->fetch(std::move(request));
    if (response.statusCode == 200 && response.hasBody()) co_return response.bytes;
    co_return std::nullopt;
  } catch (const HttpFailure& failure) {
    platform::logLine(QStringLiteral("[ApiService] getImagen error: ") +
                      shapes::transportErrorText(shapes::handleTransportError(failure)));
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("[ApiService] getImagen unexpected error: ") + QString::fromUtf8(e.what()));
  }
  co_return std::nullopt;
}

QCoro::Task<Json> ApiService::saveOrden(Json payload, QString company) {
  RequestOptions request = makeRequest("POST", orders("/saveRegistro"), {}, std::move(payload));
  setRequestIdentity(request, AuthStorage::userId().value_or(QString()), company);
  Response response = co_await _api->fetch(std::move(request));
  if (response.statusCode == 200) {
    const Json value = response.data ? shapes::tryParseJsonIfString(*response.data) : Json();
    if (value.is_object()) co_return value;
    co_return Json{{"success", false}, {"mensaje", "Formato inesperado"}};
  }
  co_return Json{{"success", false}, {"mensaje", "Error HTTP: " + std::to_string(response.statusCode)}};
}

platform::Provider<std::shared_ptr<ApiService>> apiServiceProvider(
    "apiServiceProvider", [](platform::Ref& ref) {
      return std::make_shared<ApiService>(ref.watch(apiHttpClientProvider), ref.watch(reportHttpClientProvider));
    });

}  // namespace backend
