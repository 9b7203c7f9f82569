#include "session_header_hook.h"

#include "auth_storage.h"

namespace backend {
namespace {

// The mark of a request that carries its own identity.
const QString kOwnIdentity = QStringLiteral("_ownIdentity");

}  // namespace

void setRequestIdentity(RequestOptions& request, const QString& user, const QString& company) {
  request.headers.set(QStringLiteral("usr_id"), user);
  request.headers.set(QStringLiteral("cia_id"), company);
  request.extra[kOwnIdentity] = true;
}

void SessionHeaderHook::onRequest(RequestOptions& request) {
  const QString token = AuthStorage::getToken().value_or(QString());
  const QString key = AuthStorage::getPkey().value_or(QString());
  if (!token.isEmpty()) {
    request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
  } else {
    request.headers.remove(QStringLiteral("Authorization"));
  }
  if (!key.isEmpty()) {
    request.headers.set(QStringLiteral("pKey"), key);
  } else {
    request.headers.remove(QStringLiteral("pKey"));
  }
  if (request.extra.count(kOwnIdentity)) return;
  const std::pair<const char*, std::optional<QString>> identity[] = {{"usr_id", AuthStorage::userId()},
                                                                      {"cia_id", AuthStorage::companyId()}};
  for (const auto& [name, value] : identity) {
    if (value && !value->isEmpty()) {
      request.headers.set(QString::fromLatin1(name), *value);
    } else if (_identity == Identity::RemoveWhenMissing) {
      request.headers.remove(QString::fromLatin1(name));
    }
  }
}

}  // namespace backend
