/*
 * These tests drive ConnectivityService with scripted network states and check its connected flag
 * and the notices it shows. The fixture registers a recorder for the notices and then the service,
 * which receives a fake source; the test calls the listener that the service subscribed and looks
 * at the results. On Windows a separate test checks that Qt's real network backend loads.
 */
#include "backend/connectivity_service.h"

#include "platform/service_locator.h"
#include "support/recording_fakes.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <QNetworkInformation>
#endif

namespace {

using backend::ConnectionKind;
using backend::ConnectivityService;

class ScriptedSource : public backend::ConnectivitySource {
 public:
  void subscribe(Listener listener) override { this->listener = std::move(listener); }
  Listener listener;
};

class ConnectivityTest : public testsupport::HomeTest {
 protected:
  // The notices go in before the service, so the recorder is already there whenever the service
  // looks it up. The raw source pointer is taken before ownership moves on, and is usable only
  // while the service keeps the source. The factory moves from `owned`, so it can deliver the
  // source only once.
  void SetUp() override {
    notices = std::make_shared<testsupport::RecordingNotices>();
    platform::ServiceLocator::instance().put<platform::Notices>(notices);
    auto owned = std::make_unique<ScriptedSource>();
    source = owned.get();
    service = testsupport::runTask(platform::ServiceLocator::instance().putAsync<ConnectivityService>(
        [&owned]() { return backend::makeConnectivityService(std::move(owned)); }));
  }
  std::shared_ptr<testsupport::RecordingNotices> notices;
  ScriptedSource* source = nullptr;
  ConnectivityService* service = nullptr;
};

TEST_F(ConnectivityTest, ConnectedUntilToldOtherwiseAndOneNoticePerLoss) {
  ASSERT_TRUE(source->listener) << "registration subscribes";
  EXPECT_TRUE(service->isConnected());

  struct Step {
    std::vector<ConnectionKind> kinds;
    bool connected;
    size_t notices;
  };
  // The steps share one service, so their order matters. One usable kind is enough even beside
  // `none`, and an empty list counts as offline. Going back online adds no notice, but it makes
  // the next loss a new one: the count goes 0, 1, 1, 1, 2.
  const Step steps[] = {
      {{ConnectionKind::wireless, ConnectionKind::none}, true, 0},
      {{ConnectionKind::none}, false, 1},
      {{}, false, 1},  // still offline: no second notice
      {{ConnectionKind::wired}, true, 1},
      {{ConnectionKind::none}, false, 2},
  };
  for (const auto& step : steps) {
    source->listener(step.kinds);
    EXPECT_EQ(service->isConnected(), step.connected);
    EXPECT_EQ(notices->shown.size(), step.notices);
  }
  EXPECT_EQ(notices->shown.back().title, QStringLiteral("Offline Mode"));
  EXPECT_EQ(notices->shown.back().message, QStringLiteral("⚠️ No tienes acceso a internet!"));
  EXPECT_EQ(notices->shown.back().position, platform::Notice::Position::Top);
}

}  // namespace

#ifdef _WIN32
// Windows tells the network's state through the Network List Manager: Qt's
// backend for it is shipped and loads, so that the program learns when the
// line goes down instead of taking the network as up.
TEST(PlatformConnectivity, WindowsNetworkListManagerBackendLoads) {
  ASSERT_TRUE(QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
      << "available backends: " << QNetworkInformation::availableBackends().join(QStringLiteral(", ")).toStdString();
  // This has to be an ASSERT, since the next line dereferences the instance.
  ASSERT_NE(QNetworkInformation::instance(), nullptr);
  EXPECT_EQ(QNetworkInformation::instance()->backendName().toStdString(), "networklistmanager");
}
#endif
