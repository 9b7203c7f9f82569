#include "shell/app_root_controller.h"

#include "fake_sync_control.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

using shell::AppLifecycleState;
using shell::AppRootController;
using shelltest::FakeSyncControl;
using testsupport::runTask;

class AppRootControllerTest : public testsupport::HomeTest {
 protected:
  // A controller over the fake service; `reads` counts the service reads.
  AppRootController controller() {
    shell::SyncAccess access;
    access.isLoggedIn = [this] { return loggedIn; };
    access.readService = [this]() -> QCoro::Task<std::shared_ptr<shell::SyncControl>> {
      ++reads;
      if (!serviceAvailable) throw std::runtime_error("database missing");
      co_return std::shared_ptr<shell::SyncControl>(service);  // a copy: QCoro moves from lvalues of other types
    };
    return AppRootController(access);
  }

  std::shared_ptr<FakeSyncControl> service = std::make_shared<FakeSyncControl>();
  bool loggedIn = false;
  bool serviceAvailable = true;
  int reads = 0;
};

TEST_F(AppRootControllerTest, FirstFrameWithNobodyLoggedInStartsNothing) {
  runTask(controller().startSyncAfterFirstFrame());
  EXPECT_TRUE(home.logged("[MyApp] SyncService not started (loggedIn=false)"));
  EXPECT_TRUE(service->calls.isEmpty());
  EXPECT_EQ(reads, 0);
}

TEST_F(AppRootControllerTest, FirstFrameLoggedInStartsSync) {
  loggedIn = true;
  runTask(controller().startSyncAfterFirstFrame());
  EXPECT_EQ(service->calls, QStringList{"start"});
  EXPECT_TRUE(home.logged("[MyApp] Started SyncService from initState"));
}

TEST_F(AppRootControllerTest, FirstFrameLoggedInWithoutServiceLogsAndEnds) {
  loggedIn = true;
  serviceAvailable = false;
  runTask(controller().startSyncAfterFirstFrame());
  EXPECT_TRUE(home.logged("[MyApp] SyncService no disponible: database missing"));
  EXPECT_TRUE(home.logged("[MyApp] SyncService not started: provider unavailable"));
}

TEST_F(AppRootControllerTest, FailingStartIsLoggedNotThrown) {
  loggedIn = true;
  service->failStart = true;
  runTask(controller().startSyncAfterFirstFrame());
  EXPECT_TRUE(home.logged("[MyApp] Error starting SyncService: start failed"));

  home.clearLog();
  runTask(controller().handleLifecycleState(AppLifecycleState::resumed));
  EXPECT_TRUE(home.logged("[MyApp] Error (re)starting sync on resume: start failed"));
}

struct LifecycleCase {
  AppLifecycleState state;
  bool loggedIn;
  QStringList calls;
  const char* logLine;  // nullptr: no line
};

void PrintTo(const LifecycleCase& c, std::ostream* os) {
  *os << shell::lifecycleStateText(c.state).toStdString() << (c.loggedIn ? " logged in" : " logged out");
}

class LifecycleTable : public AppRootControllerTest, public ::testing::WithParamInterface<LifecycleCase> {};

TEST_P(LifecycleTable, ActsOnTheService) {
  const LifecycleCase c = GetParam();
  loggedIn = c.loggedIn;
  runTask(controller().handleLifecycleState(c.state));
  EXPECT_EQ(reads, 1);  // every change reads (and so builds) the service
  EXPECT_EQ(service->calls, c.calls);
  if (c.logLine) {
    EXPECT_TRUE(home.logged(QString::fromUtf8(c.logLine))) << home.logLines().join('\n').toStdString();
  } else {
    EXPECT_TRUE(home.logLines().isEmpty()) << home.logLines().join('\n').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, LifecycleTable,
    ::testing::Values(
        LifecycleCase{AppLifecycleState::paused, false, {"pause", "stop"},
                      "[MyApp] AppLifecycleState.paused -> sync paused/stopped"},
        LifecycleCase{AppLifecycleState::detached, true, {"pause", "stop"},
                      "[MyApp] AppLifecycleState.detached -> sync paused/stopped"},
        LifecycleCase{AppLifecycleState::resumed, true, {"resume", "start"},
                      "[MyApp] App resumed -> sync resumed and timer (re)started"},
        LifecycleCase{AppLifecycleState::resumed, false, {},
                      "[MyApp] App resumed but user not logged in -> skip sync start"},
        LifecycleCase{AppLifecycleState::inactive, true, {}, nullptr},
        LifecycleCase{AppLifecycleState::hidden, true, {}, nullptr}),
    [](const ::testing::TestParamInfo<LifecycleCase>& info) {
      return shell::lifecycleStateText(info.param.state).section('.', 1).toStdString() +
             (info.param.loggedIn ? "_loggedIn" : "_loggedOut");
    });

TEST_F(AppRootControllerTest, LifecycleWithoutServiceSkipsActions) {
  serviceAvailable = false;
  runTask(controller().handleLifecycleState(AppLifecycleState::paused));
  EXPECT_TRUE(home.logged("[MyApp] SyncService no inicializado aun (normal antes de login), se omiten acciones de "
                          "ciclo de vida"));
  EXPECT_TRUE(service->calls.isEmpty());
}

TEST(AppLifecycleStateTest, QtStatesMap) {
  EXPECT_EQ(shell::lifecycleStateFromQt(Qt::ApplicationActive), AppLifecycleState::resumed);
  EXPECT_EQ(shell::lifecycleStateFromQt(Qt::ApplicationInactive), AppLifecycleState::inactive);
  EXPECT_EQ(shell::lifecycleStateFromQt(Qt::ApplicationHidden), AppLifecycleState::hidden);
  EXPECT_EQ(shell::lifecycleStateFromQt(Qt::ApplicationSuspended), AppLifecycleState::paused);
}

}  // namespace
