/*
 * Ties a synchronisation cycle to one user and company. The constructor listens for session
 * changes and cancels a single token when the stored session no longer matches. holds() reads both
 * that token and the session, and claim() ties each request to the same token, so one cancellation
 * ends the checks and the requests together.
 */
#include "backend/sync/cycle_owner.h"

#include "backend/auth_storage.h"
#include "backend/http_types.h"
#include "backend/session_header_hook.h"

namespace backend {
namespace {

// No logout since `ticket`, and the stored session is `user`'s in `company`.
bool sessionIs(const SessionTicket& ticket, const QString& user, const QString& company) {
  return !ticket.ended() && AuthStorage::companyId().value_or(QStringLiteral("000")) == company &&
         AuthStorage::userId().value_or(QString()) == user;
}

}  // namespace

CycleOwner CycleOwner::ofSession() {
  return CycleOwner(AuthStorage::userId().value_or(QString()),
                    AuthStorage::companyId().value_or(QStringLiteral("000")));
}

CycleOwner::CycleOwner(QString user, QString company)
    : _user(std::move(user)), _company(std::move(company)), _stop(std::make_shared<CancelToken>()) {
  // The stop comes with the change itself, not at the cycle's next look.
  CancelToken* stop = _stop.get();
  // The token is the connection's context object, so the connection ends with it. The lambda takes
  // a raw pointer because a shared one would keep the token alive through its own connection.
  QObject::connect(&SessionEvents::instance(), &SessionEvents::sessionChanged, stop,
                   [stop, ticket = _ticket, user = _user, company = _company] {
                     if (!sessionIs(ticket, user, company)) stop->cancel();
                   });
}

bool CycleOwner::holds() const { return !_stop->isCancelled() && sessionIs(_ticket, _user, _company); }

void CycleOwner::check() const {
  if (!holds()) throw CycleStopped();
}

void CycleOwner::stop() const { _stop->cancel(); }

void CycleOwner::claim(RequestOptions& request) const {
  setRequestIdentity(request, _user, _company);
  if (request.cancelToken) {
    request.cancelToken->follow(*_stop);
  } else {
    request.cancelToken = _stop;
  }
}

}  // namespace backend
