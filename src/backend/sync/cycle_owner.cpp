#include "backend/sync/cycle_owner.h"

#include "backend/auth_storage.h"
#include "backend/session_header_hook.h"

namespace backend {

CycleOwner CycleOwner::ofSession() {
  return CycleOwner(AuthStorage::userId().value_or(QString()),
                    AuthStorage::companyId().value_or(QStringLiteral("000")));
}

bool CycleOwner::holds() const {
  return !_ticket.ended() && AuthStorage::companyId().value_or(QStringLiteral("000")) == _company &&
         AuthStorage::userId().value_or(QString()) == _user;
}

void CycleOwner::check() const {
  if (!holds()) throw CycleStopped();
}

void CycleOwner::claim(RequestOptions& request) const { setRequestIdentity(request, _user, _company); }

}  // namespace backend
