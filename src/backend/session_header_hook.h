#pragma once

#include "interceptor.h"

namespace backend {

// First link of every chain: puts the stored session into each request.
// "Authorization" ("Bearer " + token) and "pKey" are set from the session or
// removed. `ApiClient`'s hook also removes "usr_id" and "cia_id" when the
// session has none; the provider clients' hook leaves them as they are. A
// request that names its own user and company (`setRequestIdentity`) keeps
// them, whatever the session holds when it is sent or repeated.
class SessionHeaderHook : public Interceptor {
 public:
  enum class Identity { RemoveWhenMissing, KeepWhenMissing };
  explicit SessionHeaderHook(Identity identity) : _identity(identity) {}
  void onRequest(RequestOptions& request) override;

 private:
  Identity _identity;
};

// Sends the request as `user` of `company` (the "usr_id" and "cia_id"
// headers) whatever the stored session then holds: a synchronisation cycle's
// requests speak for the session and company that the cycle began with.
void setRequestIdentity(RequestOptions& request, const QString& user, const QString& company);

}  // namespace backend
