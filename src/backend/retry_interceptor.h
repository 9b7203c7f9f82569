#pragma once

#include "interceptor.h"

#include <functional>
#include <vector>

namespace backend {

class HttpClient;

// Last link of every chain: repeats a request that failed in transport, at
// most twice, after 1 and then 2 seconds. A request is repeated only when it
// cannot have been booked by the back end: after a connection time-out or a
// connection error before the request was sent whole, for every method; after
// a receive time-out or a later connection error only for a GET. A repeat is
// the failed request whole (its own time-outs and cancel token included) with
// the retry count raised; once its cancel token is cancelled, none goes out
// and the pause before it ends at once. When every repeat fails, the caller
// gets the first failure.
class RetryInterceptor : public Interceptor {
 public:
  explicit RetryInterceptor(HttpClient& client);
  QCoro::Task<std::optional<Response>> onError(const HttpFailure& failure) override;

  // Whether a failure of this kind may be repeated.
  static bool mayRepeat(const HttpFailure& failure);

  void setWaits(std::vector<Millis> waits) { _waits = std::move(waits); }
  const std::vector<Millis>& waits() const { return _waits; }
  // The waits new interceptors start with (tests shorten them); empty restores 1 s and 2 s.
  static void setDefaultWaits(std::vector<Millis> waits);

  // How the pause before a repeat is spent: a precise timer, ended by a
  // cancel, unless replaced (tests record the pauses instead).
  using Pause = std::function<QCoro::Task<void>(Millis)>;
  void setPause(Pause pause) { _pause = std::move(pause); }

  static constexpr int kMaxRetries = 2;
  static constexpr const char* kRetryCountKey = "_retryCount";

 private:
  HttpClient& _client;
  std::vector<Millis> _waits;
  Pause _pause;
};

}  // namespace backend
