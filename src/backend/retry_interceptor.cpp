#include "retry_interceptor.h"

#include "http_client.h"

#include "platform/wait.h"

namespace backend {
namespace {

std::vector<Millis>& defaultWaits() {
  static std::vector<Millis> waits{Millis(1000), Millis(2000)};
  return waits;
}

}  // namespace

RetryInterceptor::RetryInterceptor(HttpClient& client) : _client(client), _waits(defaultWaits()) {}

void RetryInterceptor::setDefaultWaits(std::vector<Millis> waits) {
  defaultWaits() = waits.empty() ? std::vector<Millis>{Millis(1000), Millis(2000)} : std::move(waits);
}

bool RetryInterceptor::mayRepeat(const HttpFailure& failure) {
  const bool isGet = failure.request().method.compare(QStringLiteral("GET"), Qt::CaseInsensitive) == 0;
  switch (failure.kind()) {
    case FailureKind::ConnectionTimeout:
      return true;
    case FailureKind::ConnectionError:
      return isGet || !failure.requestSent();
    case FailureKind::ReceiveTimeout:
      return isGet;
    default:
      return false;
  }
}

QCoro::Task<std::optional<Response>> RetryInterceptor::onError(const HttpFailure& failure) {
  if (!mayRepeat(failure)) co_return std::nullopt;
  const RequestOptions& failed = failure.request();
  const auto it = failed.extra.find(QString::fromLatin1(kRetryCountKey));
  const int count = it == failed.extra.end() ? 0 : it->second.toInt();
  if (count >= kMaxRetries) co_return std::nullopt;

  const Millis wait = count < static_cast<int>(_waits.size()) ? _waits[count] : (_waits.empty() ? Millis(0) : _waits.back());
  QCoro::Task<void> pause = _pause ? _pause(wait) : platform::waitFor(wait);
  co_await std::move(pause);

  RequestOptions again;
  again.method = failed.method;
  again.path = failed.path;
  again.query = failed.query;
  again.body = failed.body;
  again.headers = failed.headers;
  again.responseType = failed.responseType;
  again.extra = failed.extra;
  again.extra[QString::fromLatin1(kRetryCountKey)] = count + 1;
  try {
    Response response = co_await _client.fetch(std::move(again));
    co_return response;
  } catch (const HttpFailure&) {
    // The caller gets the failure this call received, not the repeat's.
  }
  co_return std::nullopt;
}

}  // namespace backend
