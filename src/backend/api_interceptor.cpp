#include "api_interceptor.h"

#include "app_config.h"
#include "auth_storage.h"

#include "platform/log.h"

namespace backend {
namespace {

bool sameOrigin(const QUrl& a, const QUrl& b) {
  if (!a.isValid() || !b.isValid() || a.host().isEmpty()) return false;
  const int defaultA = a.scheme() == QStringLiteral("https") ? 443 : 80;
  const int defaultB = b.scheme() == QStringLiteral("https") ? 443 : 80;
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultA) == b.port(defaultB);
}

}  // namespace

bool ApiInterceptor::isSessionAddress(const QUrl& url) {
  for (const QString& allowed :
       {AppConfig::baseUrlApi(), AppConfig::baseUrlRpt(), AppConfig::companyListFallbackAddress()}) {
    if (sameOrigin(url, QUrl(allowed))) return true;
  }
  return false;
}

void ApiInterceptor::onRequest(RequestOptions& request) {
  const QString token = AuthStorage::getToken().value_or(QString());
  const QString key = AuthStorage::getPkey().value_or(QString());
  if (!token.isEmpty()) request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
  if (!key.isEmpty()) request.headers.set(QStringLiteral("pkey"), key);
  request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
  if (!isSessionAddress(request.url)) {
    request.headers.remove(QStringLiteral("Authorization"));
    request.headers.remove(QStringLiteral("pKey"));
  }
}

QCoro::Task<std::optional<Response>> ApiInterceptor::onError(const HttpFailure& failure) {
  if (failure.response() && failure.response()->statusCode == 401) {
    platform::logLine(QStringLiteral("⚠️ Token expirado o no autorizado"));
  }
  co_return std::nullopt;
}

}  // namespace backend
