#pragma once

#include "secret_store.h"

namespace platform {

// The Windows secret store: DPAPI for the current user.
class DpapiSecretStore : public SecretStore {
 public:
  std::optional<QByteArray> protect(const QByteArray& clear) override;
  std::optional<QByteArray> unprotect(const QByteArray& sealed) override;
};

}  // namespace platform
