#pragma once

#include "interceptor.h"

namespace backend {

// First link of every chain: puts the stored session into each request.
// "Authorization" ("Bearer " + token) and "pKey" are set from the session or
// removed. `ApiClient`'s hook also removes "usr_id" and "cia_id" when the
// session has none; the provider clients' hook leaves them as they are.
class SessionHeaderHook : public Interceptor {
 public:
  enum class Identity { RemoveWhenMissing, KeepWhenMissing };
  explicit SessionHeaderHook(Identity identity) : _identity(identity) {}
  void onRequest(RequestOptions& request) override;

 private:
  Identity _identity;
};

}  // namespace backend
