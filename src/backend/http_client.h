#pragma once

#include "http_types.h"
#include "interceptor.h"

#include <qcorotask.h>

#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace backend {

// The largest answer a client takes by default (HttpClient::setMaxResponseBytes).
inline constexpr qint64 kDefaultMaxResponseBytes = 256LL * 1024 * 1024;

// 64 KiB a minute, about 9 kbit/s: far below any line that works (the
// 43 MB of 100 000 products take 15 minutes at 400 kbit/s, 3 at 2 Mbit/s).
inline constexpr MinimumRate kDefaultMinimumRate{64 * 1024, Millis(60000)};

// Settings shared by every request of a client.
struct BaseOptions {
  QString baseUrl;  // empty: every path must be absolute
  Millis connectTimeout{0};  // 0: no limit
  Millis sendTimeout{0};
  Millis receiveTimeout{0};  // the longest silence while the answer is awaited or read
  // The slowest the body may go out and the answer come in, once they have
  // begun: a server that trickles ends as one that falls silent. A window is
  // never shorter than the send or receive time-out of its step. The wait
  // for the answer's first byte is the receive time-out's, and the time a
  // held reader waits (BodySink::ready()) does not count.
  MinimumRate minimumRate{kDefaultMinimumRate};
  Headers headers;
};

// An HTTP client over QNetworkAccessManager. Each request runs through the
// interceptor chain; every answer outside 200..299 fails with the kind
// "bad response" and carries the answer; time-outs are kept by our own timers.
// A request other than GET is sent once: Qt may not send it again by itself
// when its connection closes before the answer (only the retry interceptor
// decides on repeats). TLS certificate checks are always on: no TLS error is
// ever ignored.
// Requests are started and finish on the thread that made the client.
class HttpClient {
 public:
  explicit HttpClient(BaseOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  BaseOptions& options() { return _options; }
  const BaseOptions& options() const { return _options; }
  std::vector<std::shared_ptr<Interceptor>>& interceptors() { return _interceptors; }

  // Sends `request` through the chain. Throws HttpFailure.
  QCoro::Task<Response> fetch(RequestOptions request);

  QCoro::Task<Response> get(const QString& path, std::vector<std::pair<QString, QString>> query = {});
  QCoro::Task<Response> post(const QString& path, std::optional<Json> body = std::nullopt, Headers headers = {});

  // The full address of `path` (joined onto the base address unless absolute) with `query`.
  QUrl resolve(const QString& path, const std::vector<std::pair<QString, QString>>& query = {}) const;

  // Answers larger than this fail (kind "unknown"). Default kDefaultMaxResponseBytes.
  static void setMaxResponseBytes(qint64 bytes);

 private:
  QCoro::Task<Response> send(RequestOptions request);

  BaseOptions _options;
  std::vector<std::shared_ptr<Interceptor>> _interceptors;
  std::unique_ptr<QNetworkAccessManager> _manager;
};

}  // namespace backend
