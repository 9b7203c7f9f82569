#include "shell/sync_wiring.h"

#include "backend/login_state.h"
#include "platform/provider_container.h"

#include <stdexcept>

namespace shell {

SyncAccess defaultSyncAccess() {
  SyncAccess access;
  access.container = &platform::ProviderContainer::root();
  access.isLoggedIn = [] { return platform::ProviderContainer::root().read(backend::isLoggedInProvider); };
  // The back-end link's syncServiceProvider joins here.
  access.readService = []() -> QCoro::Task<std::shared_ptr<SyncControl>> {
    throw std::runtime_error("the synchronisation service is not part of this build");
    co_return std::shared_ptr<SyncControl>();
  };
  return access;
}

}  // namespace shell
