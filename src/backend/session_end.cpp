#include "backend/session_end.h"

#include "backend/api_client.h"
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "backend/session_events.h"
#include "db/kept_states.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"

namespace backend {

void endSession(platform::ProviderContainer& container) {
  // What the back end accepted while the disk was full is written first, if
  // the disk takes it now: after the logout no cycle would write it.
  db::KeptStates::storeEverywhere(QStringLiteral("antes de cerrar sesión"));
  // All steps run at once on the UI thread: no flow runs between them.
  AuthStorage::clearAll();
  SessionEvents& events = SessionEvents::instance();
  events.countLogout();
  if (auto* client = platform::ServiceLocator::instance().tryFind<ApiClient>()) {
    client->setAuthToken();
    client->setUserAndCompany(UserLogin{}, CompanyCode{});
  }
  container.setState(isLoggedInProvider, false);
  // What was loaded for the company goes with the session.
  events.announceSessionMoved();
}

}  // namespace backend
