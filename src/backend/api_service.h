#pragma once

#include "api_exception.h"
#include "http_client.h"

#include "platform/provider_container.h"

#include <QByteArray>

#include <functional>

#include <memory>
#include <optional>

namespace backend {

// The one place where screens and controllers call the back end. Each call
// answers a map (a JSON object) or a list of maps (a JSON array); a failure
// raises ApiException or NetworkException unless the call says otherwise.
class ApiService {
 public:
  ApiService(std::shared_ptr<HttpClient> api, std::shared_ptr<HttpClient> report);

  QCoro::Task<Json> getDatosInicio(QString caja);
  QCoro::Task<Json> getCxcparam();
  QCoro::Task<Json> getParamsVendedor();
  QCoro::Task<Json> getResumenOrdenes();
  QCoro::Task<Json> getDatosCierre(QString caja);
  QCoro::Task<Json> getFormasPagoCierre(QString caja);
  QCoro::Task<Json> getExistenciasBodegas(QString producto);
  // Each of the four text arguments enters the body only when given.
  QCoro::Task<Json> getListOrdenes(std::optional<QString> query, std::optional<QString> query1,
                                   std::optional<QString> fecha, std::optional<QString> notrx, QString limit);
  QCoro::Task<Json> getCatalogClientes();
  QCoro::Task<Json> procesarCierre(Json request);
  QCoro::Task<Json> getCompania(QString companyCode);
  QCoro::Task<Json> getEmpresasAcc();
  // The picture's bytes, or none on any failure; never raises. `seg`: "S"
  // for company and user pictures, "N" for product images. `claim`, when
  // given, readies the request before it goes: the synchronisation's cycle
  // sends it under its own user and company and cancels it with the cycle.
  QCoro::Task<std::optional<QByteArray>> getImagen(QString id, QString seg,
                                                   std::function<void(RequestOptions&)> claim = {});
  // The answer map; {"success": false, "mensaje": ...} for an odd body or an
  // accepted status other than 200. Lets HttpFailure through unchanged.
  // Posted as the session's user of `company`, the order's own, whatever
  // company the session holds by the time it is sent (or repeated).
  QCoro::Task<Json> saveOrden(Json payload, QString company);

  HttpClient& api() { return *_api; }
  HttpClient& report() { return *_report; }

  static bool _shouldFallbackEmpresasAcc(const HttpFailure& failure);

 private:
  enum class Shape { Map, FormA, FormB };
  QCoro::Task<Json> call(HttpClient& client, RequestOptions request, Shape shape, QString failureText);

  std::shared_ptr<HttpClient> _api;
  std::shared_ptr<HttpClient> _report;
};

// The provider container's ApiService over the two provider clients.
extern platform::Provider<std::shared_ptr<ApiService>> apiServiceProvider;

}  // namespace backend
