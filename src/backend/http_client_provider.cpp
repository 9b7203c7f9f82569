/*
 * Assembles HTTP clients: the options with time-outs and default headers come first, then the
 * interceptor chain. The API and report clients share one builder and differ only in their base
 * address. Session values are read when the options are made, so a later change in AuthStorage
 * does not alter headers already stored there.
 */
#include "http_client_provider.h"

#include "api_interceptor.h"
#include "app_config.h"
#include "auth_storage.h"
#include "retry_interceptor.h"

namespace backend {

BaseOptions createBaseOptions(const QString& baseUrl, Millis timeout) {
  BaseOptions options;
  options.baseUrl = baseUrl;
  options.connectTimeout = timeout;
  options.sendTimeout = timeout;
  options.receiveTimeout = timeout;
  // A missing session value becomes an empty text, and HttpClient::send then sends that header
  // empty.
  options.headers = Headers{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                            {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                            {QStringLiteral("Authorization"), AuthStorage::getToken().value_or(QString())},
                            {QStringLiteral("pKey"), AuthStorage::getPkey().value_or(QString())},
                            {QStringLiteral("usr_id"), AuthStorage::userId().value_or(QString())},
                            {QStringLiteral("cia_id"), AuthStorage::companyId().value_or(QString())}};
  return options;
}

void configureCommonInterceptors(HttpClient& client, SessionHeaderHook::Identity identity) {
  auto& chain = client.interceptors();
  // Clearing first means a second call does not double the interceptors.
  chain.clear();
  // Order matters: on a failure HttpClient asks the links in this sequence and stops at the first
  // that supplies a response.
  chain.push_back(std::make_shared<SessionHeaderHook>(identity));
  chain.push_back(std::make_shared<ApiInterceptor>());
  chain.push_back(std::make_shared<RetryInterceptor>(client));
}

namespace {

std::shared_ptr<HttpClient> buildServiceClient(const QString& baseUrl) {
  auto client = std::make_shared<HttpClient>(createBaseOptions(baseUrl, kServiceTimeout));
  configureCommonInterceptors(*client, SessionHeaderHook::Identity::KeepWhenMissing);
  return client;
}

}  // namespace

platform::Provider<std::shared_ptr<HttpClient>> apiHttpClientProvider(
    "apiHttpClientProvider", [](platform::Ref&) { return buildServiceClient(AppConfig::baseUrlApi()); });
platform::Provider<std::shared_ptr<HttpClient>> reportHttpClientProvider(
    "reportHttpClientProvider", [](platform::Ref&) { return buildServiceClient(AppConfig::baseUrlRpt()); });

}  // namespace backend
