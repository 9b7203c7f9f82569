#include "retry_interceptor.h"

#include "http_client.h"

#include "platform/wait.h"

#include <QTimer>

#include <qcorotimer.h>

namespace backend {
namespace {

std::vector<Millis>& defaultWaits() {
  static std::vector<Millis> waits{Millis(1000), Millis(2000)};
  return waits;
}

// Waits `wait`, or until the request is cancelled: a cancelled request is
// not repeated (the client refuses to send it), so its caller hears at once.
QCoro::Task<void> pauseUnlessCancelled(Millis wait, std::shared_ptr<CancelToken> token) {
  if (!token) {
    co_await platform::waitFor(wait);
    co_return;
  }
  if (token->isCancelled()) co_return;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  timer.start(wait);
  QObject::connect(token.get(), &CancelToken::cancelled, &timer, [&timer] { timer.start(0); });
  co_await timer;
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
  QCoro::Task<void> pause = _pause ? _pause(wait) : pauseUnlessCancelled(wait, failed.cancelToken);
  co_await std::move(pause);

  RequestOptions again = failed;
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
