#pragma once

#include "shell/app_lifecycle_state.h"
#include "shell/sync_control.h"

#include <qcorotask.h>

#include <functional>
#include <memory>

namespace platform {
class ProviderContainer;
}

namespace shell {

// How the root reaches the login state and the synchronisation service.
struct SyncAccess {
  platform::ProviderContainer* container = nullptr;  // the root's handle
  // The login state, read once without watching.
  std::function<bool()> isLoggedIn;
  // The one synchronisation service; the first call builds it. May throw.
  std::function<QCoro::Task<std::shared_ptr<SyncControl>>()> readService;
};

// The application root's synchronisation duties: the start after the first
// frame and the reaction to life-cycle changes. Each call runs as its own
// task; failures are logged and never reach the caller.
class AppRootController {
 public:
  explicit AppRootController(SyncAccess access) : _access(std::move(access)) {}

  // After the first frame: starts the synchronisation when a user is logged in.
  QCoro::Task<void> startSyncAfterFirstFrame();
  // Pauses and stops on paused/detached, resumes and restarts on resumed
  // when a user is logged in; nothing on inactive/hidden.
  QCoro::Task<void> handleLifecycleState(AppLifecycleState state);
  // The service, or null when it cannot be built (logged).
  QCoro::Task<std::shared_ptr<SyncControl>> readSyncServiceSafe();

 private:
  // The tasks copy the access so that they do not depend on this object.
  static QCoro::Task<void> startAfterFirstFrame(SyncAccess access);
  static QCoro::Task<void> handle(SyncAccess access, AppLifecycleState state);
  static QCoro::Task<std::shared_ptr<SyncControl>> readSafe(SyncAccess access);

  SyncAccess _access;
};

}  // namespace shell
