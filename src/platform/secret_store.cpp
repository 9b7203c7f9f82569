/*
 * Hands out one process-wide store, built at the first call of secretStore(). Setting another
 * destroys the current one, so a reference must not be kept across that; after nullptr the next
 * call builds anew.
 */
#include "secret_store.h"

#include "paths.h"

#include <QDir>

#ifdef _WIN32
#include "secret_store_dpapi.h"
#else
#include "secret_store_sodium.h"
#endif

namespace platform {
namespace {

std::unique_ptr<SecretStore>& slot() {
  static std::unique_ptr<SecretStore> store;
  return store;
}

}  // namespace

SecretStore& secretStore() {
  auto& s = slot();
  if (!s) {
#ifdef _WIN32
    s = std::make_unique<DpapiSecretStore>();
#else
    s = std::make_unique<SodiumSecretStore>(QDir(Paths::configDir()).filePath(QStringLiteral("secret.key")));
#endif
  }
  return *s;
}

void setSecretStore(std::unique_ptr<SecretStore> store) { slot() = std::move(store); }

}  // namespace platform
