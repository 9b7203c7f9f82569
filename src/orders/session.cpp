/*
 * Reads single entries of the stored login session as text. A missing session, a missing entry or
 * a null gives a fallback value, so callers need no error path.
 */
#include "orders/session.h"

#include "backend/auth_storage.h"
#include "backend/json_text.h"

namespace orders {

QString sessionCompany() { return backend::AuthStorage::companyId().value_or(QStringLiteral("000")); }

QString sessionLogin() { return backend::AuthStorage::userId().value_or(QString()); }

QString sessionText(const char* key) {
  const auto session = backend::AuthStorage::getUserData();
  if (!session || !session->is_object()) return QString();
  const auto it = session->find(key);
  if (it == session->end() || it->is_null()) return QString();
  return backend::jsonText(*it);
}

}  // namespace orders
