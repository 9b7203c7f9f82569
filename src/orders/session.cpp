#include "orders/session.h"

#include "backend/auth_storage.h"

namespace orders {

QString sessionCompany() { return backend::AuthStorage::companyId().value_or(QStringLiteral("000")); }

QString sessionLogin() { return backend::AuthStorage::userId().value_or(QString()); }

}  // namespace orders
