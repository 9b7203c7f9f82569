#pragma once

#include <qcorotask.h>

namespace platform {
class ProviderContainer;
}

namespace shell {

// What the application root does with the background synchronisation. The
// real service is adapted to this; tests give a fake.
class SyncControl {
 public:
  virtual ~SyncControl() = default;
  // Starts the periodic synchronisation (and a first cycle when a user is
  // logged in). The root does not wait for it.
  virtual QCoro::Task<void> startBackgroundSync(platform::ProviderContainer& container) = 0;
  virtual void stopBackgroundSync() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
};

}  // namespace shell
