/*
 * Takes the company and user from the login storage, with fixed fallbacks when absent.
 */
#include "pos/sale_session.h"

#include "backend/auth_storage.h"

namespace pos {

QString SaleSession::empresa() {
  return backend::AuthStorage::companyId().value_or(QString::fromLatin1(kNoCompany));
}

QString SaleSession::login() { return backend::AuthStorage::userId().value_or(QString()); }

}  // namespace pos
