#pragma once

#include "http_types.h"

#include <qcorotask.h>

#include <optional>

namespace backend {

// One link of an HTTP client's chain. The client calls the request step of
// every link in order before sending, the response step after an accepted
// answer, and the error step of every link in order after a failure: a link
// either resolves the failed request with an answer or passes the failure on
// (returns none).
class Interceptor {
 public:
  virtual ~Interceptor() = default;
  virtual void onRequest(RequestOptions& request) {}
  virtual void onResponse(Response& response) {}
  virtual QCoro::Task<std::optional<Response>> onError(const HttpFailure& failure) { co_return std::nullopt; }
};

}  // namespace backend
