#pragma once

#include "secret_store.h"

#include <QString>

namespace platform {

// libsodium secretbox with a random key kept in a 0600 file of the
// application's configuration folder, made on first use.
class SodiumSecretStore : public SecretStore {
 public:
  explicit SodiumSecretStore(QString keyFile);
  std::optional<QByteArray> protect(const QByteArray& clear) override;
  std::optional<QByteArray> unprotect(const QByteArray& sealed) override;

 private:
  bool ensureKey();
  QString _keyFile;
  QByteArray _key;
};

}  // namespace platform
