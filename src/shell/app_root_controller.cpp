/*
 * Starts, pauses and stops background synchronisation as the application starts and changes state.
 * Both entry points go through readSafe, which turns a missing or failing service into null, and
 * then act on the service only if there is one. Starting also needs a logged-in user; pausing and
 * stopping do not. Failures end in the log rather than with the caller, and the sync itself runs
 * detached, so a finished call does not mean a finished synchronisation.
 */
#include "shell/app_root_controller.h"

#include "platform/failure_text.h"
#include "platform/log.h"
#include "platform/provider_container.h"

#include <exception>
#include <stdexcept>

namespace shell {

namespace {

// Runs a synchronisation start without the caller waiting for it; a failure
// that comes later is logged under `failurePrefix`.
void startDetached(QCoro::Task<void> start, QString failurePrefix) {
  // The lambda captures nothing on purpose: the closure is gone once this statement ends, while
  // parameters live in the coroutine's frame until it finishes. Dropping the returned task does
  // not cancel it.
  [](QCoro::Task<void> task, QString prefix) -> QCoro::Task<void> {
    try {
      co_await std::move(task);
    } catch (...) {
      platform::logLine(prefix + platform::failureText(std::current_exception()));
    }
  }(std::move(start), std::move(failurePrefix));
}

// Called after the service has been awaited, so a container given in the access must still exist
// by then.
platform::ProviderContainer& containerOf(const SyncAccess& access) {
  return access.container ? *access.container : platform::ProviderContainer::root();
}

}  // namespace

// Like the two below, hands over a copy of _access that the coroutine keeps in its own frame, so
// work resumed after a suspension does not read the controller's field.
QCoro::Task<void> AppRootController::startSyncAfterFirstFrame() { return startAfterFirstFrame(_access); }

QCoro::Task<void> AppRootController::handleLifecycleState(AppLifecycleState state) { return handle(_access, state); }

QCoro::Task<std::shared_ptr<SyncControl>> AppRootController::readSyncServiceSafe() { return readSafe(_access); }

QCoro::Task<std::shared_ptr<SyncControl>> AppRootController::readSafe(SyncAccess access) {
  std::exception_ptr failure;
  try {
    // Thrown to join the path of a reader that fails: caught below, logged once, and answered with
    // null.
    if (!access.readService) throw std::runtime_error("no synchronisation service provider");
    co_return co_await access.readService();
  } catch (...) {
    failure = std::current_exception();
  }
  platform::logLine(QStringLiteral("[MyApp] SyncService no disponible: ") + platform::failureText(failure));
  co_return std::shared_ptr<SyncControl>();
}

QCoro::Task<void> AppRootController::startAfterFirstFrame(SyncAccess access) {
  static const QString failurePrefix = QStringLiteral("[MyApp] Error starting SyncService: ");
  try {
    // Without an isLoggedIn function the user counts as logged out, and the service is not even
    // read.
    const bool loggedIn = access.isLoggedIn && access.isLoggedIn();
    if (!loggedIn) {
      platform::logLine(QStringLiteral("[MyApp] SyncService not started (loggedIn=false)"));
      co_return;
    }
    std::shared_ptr<SyncControl> service = co_await readSafe(access);
    if (!service) {
      platform::logLine(QStringLiteral("[MyApp] SyncService not started: provider unavailable"));
      co_return;
    }
    // Not awaited: a throw from the call itself reaches the catch below, while a failure inside
    // the returned task is logged by startDetached, possibly after the "Started" line.
    startDetached(service->startBackgroundSync(containerOf(access)), failurePrefix);
    platform::logLine(QStringLiteral("[MyApp] Started SyncService from initState"));
  } catch (...) {
    platform::logLine(failurePrefix + platform::failureText(std::current_exception()));
  }
}

QCoro::Task<void> AppRootController::handle(SyncAccess access, AppLifecycleState state) {
  const QString stateText = lifecycleStateText(state);
  try {
    // Read before the state is looked at, so inactive and hidden also ask for the service and can
    // log that it is unavailable, though they do nothing with it.
    std::shared_ptr<SyncControl> service = co_await readSafe(access);
    if (!service) {
      platform::logLine(QStringLiteral(
          "[MyApp] SyncService no inicializado aun (normal antes de login), se omiten acciones de ciclo de vida"));
      co_return;
    }
    switch (state) {
      case AppLifecycleState::paused:
      case AppLifecycleState::detached:
        service->pause();
        service->stopBackgroundSync();
        platform::logLine(QStringLiteral("[MyApp] ") + stateText + QStringLiteral(" -> sync paused/stopped"));
        break;
      case AppLifecycleState::resumed:
        // Login is checked again at every resume: a user who logged out while the application was
        // paused gets neither resume nor a new start.
        if (access.isLoggedIn && access.isLoggedIn()) {
          static const QString failurePrefix = QStringLiteral("[MyApp] Error (re)starting sync on resume: ");
          // An inner try, so that a failed restart is logged under its own prefix; a throw from
          // the login check goes to the outer catch instead.
          try {
            service->resume();
            startDetached(service->startBackgroundSync(containerOf(access)), failurePrefix);
            platform::logLine(QStringLiteral("[MyApp] App resumed -> sync resumed and timer (re)started"));
          } catch (...) {
            platform::logLine(failurePrefix + platform::failureText(std::current_exception()));
          }
        } else {
          platform::logLine(QStringLiteral("[MyApp] App resumed but user not logged in -> skip sync start"));
        }
        break;
      case AppLifecycleState::inactive:
      case AppLifecycleState::hidden:
        break;
    }
  } catch (...) {
    platform::logLine(QStringLiteral("[MyApp] Error handling lifecycle state ") + stateText + QStringLiteral(": ") +
                      platform::failureText(std::current_exception()));
  }
}

}  // namespace shell
