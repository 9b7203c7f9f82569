#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

namespace platform {

// Protects values for the current user. A protected value never holds the
// clear text; a value that cannot be unprotected reads as absent.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual std::optional<QByteArray> protect(const QByteArray& clear) = 0;
  virtual std::optional<QByteArray> unprotect(const QByteArray& sealed) = 0;
};

// The process-wide secret store (libsodium on Linux, DPAPI on Windows).
SecretStore& secretStore();
// Replaces it (tests); nullptr restores the platform's own.
void setSecretStore(std::unique_ptr<SecretStore> store);

}  // namespace platform
