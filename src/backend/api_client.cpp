#include "api_client.h"

#include "app_config.h"
#include "http_client_provider.h"

#include "platform/service_locator.h"

namespace backend {

ApiClient::ApiClient()
    : _api(std::make_shared<HttpClient>(createBaseOptions(AppConfig::baseUrlApi(), kTimeout))),
      _report(std::make_shared<HttpClient>(createBaseOptions(AppConfig::baseUrlRpt(), kTimeout))) {
  configureCommonInterceptors(*_api, SessionHeaderHook::Identity::RemoveWhenMissing);
  configureCommonInterceptors(*_report, SessionHeaderHook::Identity::RemoveWhenMissing);
}

void ApiClient::setAuthToken() {
  _api->options().headers.remove(QStringLiteral("Authorization"));
  _report->options().headers.remove(QStringLiteral("Authorization"));
}

void ApiClient::setUserAndCompany(const UserLogin& user, const CompanyCode& company) {
  _applyHeader(QStringLiteral("usr_id"), user.value);
  _applyHeader(QStringLiteral("cia_id"), company.value);
}

ApiClient::DefaultHeaders ApiClient::defaultHeaders() const {
  return DefaultHeaders{_api->options().headers, _report->options().headers};
}

void ApiClient::restoreDefaultHeaders(const DefaultHeaders& headers) {
  _api->options().headers = headers.api;
  _report->options().headers = headers.report;
}

void ApiClient::_applyHeader(const QString& name, const QString& value) {
  _applyHeaderTo(*_api, name, value);
  _applyHeaderTo(*_report, name, value);
}

void ApiClient::_applyHeaderTo(HttpClient& client, const QString& name, const QString& value) {
  if (!value.isEmpty()) {
    client.options().headers.set(name, value);
  } else {
    client.options().headers.remove(name);
  }
}

ApiClient& registerApiClient() {
  return platform::ServiceLocator::instance().put<ApiClient>(std::make_shared<ApiClient>(),
                                                             platform::ServiceLocator::Options{{}, true, nullptr});
}

}  // namespace backend
