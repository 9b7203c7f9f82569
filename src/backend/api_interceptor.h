#pragma once

#include "interceptor.h"

namespace backend {

// Second link of every chain: session headers and the JSON content type on
// each request, a log line on a 401 answer. The token and its key leave the
// program only towards the configured back-end addresses: a request to any
// other address goes without them.
class ApiInterceptor : public Interceptor {
 public:
  void onRequest(RequestOptions& request) override;
  QCoro::Task<std::optional<Response>> onError(const HttpFailure& failure) override;

  // True when `url` lies on the origin (scheme, host, port) of the API or
  // report base address or of the company-list fallback address.
  static bool isSessionAddress(const QUrl& url);
};

}  // namespace backend
