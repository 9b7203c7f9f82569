#pragma once

#include "shell/sync_control.h"

#include <QStringList>

#include <stdexcept>

namespace shelltest {

// Records what the root asks of the synchronisation.
class FakeSyncControl : public shell::SyncControl {
 public:
  QCoro::Task<void> startBackgroundSync(platform::ProviderContainer&) override {
    calls << QStringLiteral("start");
    if (failStart) throw std::runtime_error("start failed");
    co_return;
  }
  void stopBackgroundSync() override { calls << QStringLiteral("stop"); }
  void pause() override { calls << QStringLiteral("pause"); }
  void resume() override { calls << QStringLiteral("resume"); }

  QStringList calls;
  bool failStart = false;
};

}  // namespace shelltest
