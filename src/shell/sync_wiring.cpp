#include "shell/sync_wiring.h"

#include "backend/login_state.h"
#include "backend/sync/sync_providers.h"
#include "platform/provider_container.h"

namespace shell {

namespace {

// The real synchronisation service seen through the root's interface.
class SyncServiceControl : public SyncControl {
 public:
  explicit SyncServiceControl(std::shared_ptr<backend::SyncService> service) : _service(std::move(service)) {}

  QCoro::Task<void> startBackgroundSync(platform::ProviderContainer& container) override {
    auto service = _service;
    co_await service->startBackgroundSync(platform::Ref(container, backend::syncServiceProvider));
  }
  void stopBackgroundSync() override { _service->stopBackgroundSync(); }
  void pause() override { _service->pause(); }
  void resume() override { _service->resume(); }

 private:
  std::shared_ptr<backend::SyncService> _service;
};

}  // namespace

SyncAccess defaultSyncAccess() {
  SyncAccess access;
  access.container = &platform::ProviderContainer::root();
  access.isLoggedIn = [] { return platform::ProviderContainer::root().read(backend::isLoggedInProvider); };
  access.readService = []() -> QCoro::Task<std::shared_ptr<SyncControl>> {
    std::shared_ptr<backend::SyncService> service =
        co_await platform::ProviderContainer::root().readAsync(backend::syncServiceProvider);
    co_return std::shared_ptr<SyncControl>(std::make_shared<SyncServiceControl>(std::move(service)));
  };
  return access;
}

}  // namespace shell
