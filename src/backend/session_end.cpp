#include "backend/session_end.h"

#include "backend/api_client.h"
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "backend/session_events.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"

#include <exception>

namespace backend {

void endSession(platform::ProviderContainer& container) {
  SessionEvents& events = SessionEvents::instance();
  events.countLogout();
  if (auto* client = platform::ServiceLocator::instance().tryFind<ApiClient>()) {
    client->setAuthToken();
    client->setUserAndCompany(UserLogin{}, CompanyCode{});
  }
  std::exception_ptr failure;
  try {
    AuthStorage::clearAll();
  } catch (...) {
    failure = std::current_exception();
  }
  container.setState(isLoggedInProvider, false);
  // What was loaded for the company goes with the session.
  events.announceSessionMoved();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace backend
