// The tab logic of the order area's shell.
#include "orders_fixture.h"

#include "backend/sync/sync_providers.h"
#include "orders/dashboard_controller.h"
#include "orders/full_app_controller.h"
#include "platform/service_locator.h"

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using orders::FullAppController;

// Drives the shell controller against a fake back end and counts the order-list requests, which
// tells a tab change that only moves the mark from one that also fetches. The shell is a fresh
// member of each test, but the dashboard is reached through the service locator under its tag. A
// test that expects a fetch therefore registers a dashboard and runs its init before it changes
// tabs.
class FullAppControllerTest : public OrdersTest {
 protected:
  size_t fetches() { return fake.requestsTo(ordersPath("/getListOrdenes")).size(); }
  FullAppController shell;
};

TEST_F(FullAppControllerTest, SelectingTheDashboardFromAnotherTabFetchesItsOrders) {
  fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
  int rebuilds = 0;
  QObject::connect(&shell, &FullAppController::changed, [&] { ++rebuilds; });

  shell.handleTabSelection(0);  // already current: nothing
  EXPECT_EQ(rebuilds, 0);
  shell.handleTabSelection(2);
  shell.handleTabSelection(0);  // no dashboard registered yet: only the mark moves
  EXPECT_EQ(shell.currentIndex(), 0);
  // Two of the three selections moved the mark, 0 to 2 and 2 to 0, and each emitted changed once;
  // the selection of the current tab added nothing.
  EXPECT_EQ(rebuilds, 2);

  auto dashboard = std::make_shared<orders::DashboardController>(database);
  platform::ServiceLocator::instance().put<orders::DashboardController>(
      dashboard, {.tag = orders::DashboardController::kTag});
  runTask(dashboard->init(api));
  dashboard->onSearchChanged("1234");  // the refresh ignores the search text
  // Counted after init, so that a request init makes itself is not taken for the one the return to
  // the dashboard must cause.
  const size_t before = fetches();
  shell.handleTabSelection(1);
  shell.handleTabSelection(0);
  // Loading is already set when handleTabSelection returns, while the request reaches the fake
  // later; that is why the count is waited for and this is not.
  EXPECT_TRUE(dashboard->isLoading());
  ASSERT_TRUE(testsupport::waitUntil([&] { return fetches() == before + 1; }));
  EXPECT_EQ(fake.requestsTo(ordersPath("/getListOrdenes")).back().json()["query"], "");
}

TEST_F(FullAppControllerTest, ASwipeBackToTheDashboardFetchesItsOrders) {
  fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
  auto dashboard = std::make_shared<orders::DashboardController>(database);
  platform::ServiceLocator::instance().put<orders::DashboardController>(
      dashboard, {.tag = orders::DashboardController::kTag});
  runTask(dashboard->init(api));
  shell.handleTabSelection(1);
  size_t before = fetches();

  // Products to dashboard: the mark moves half way, then the page settles.
  shell.handleTabAnimation(0.6);
  // 0.6 is still nearest to tab 1 and 0.4 is nearest to tab 0, so the mark stands on 0 before the
  // page has settled.
  shell.handleTabAnimation(0.4);
  EXPECT_EQ(shell.currentIndex(), 0);
  // The mark is already on 0 here and the fetch must still start, so comparing the selection with
  // currentIndex alone would not be enough to decide it.
  shell.handleTabSelection(0);
  EXPECT_TRUE(dashboard->isLoading());
  ASSERT_TRUE(testsupport::waitUntil([&] { return fetches() == before + 1; }));

  // A swipe that turns back settles where it started: no fetch starts.
  shell.handleTabSelection(1);
  // The fetch from the first half must be over, or the isLoading check at the end would see that
  // one instead of the turned-back swipe.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !dashboard->isLoading(); }));
  shell.handleTabAnimation(0.4);
  shell.handleTabAnimation(0.9);
  EXPECT_EQ(shell.currentIndex(), 1);
  shell.handleTabSelection(1);
  EXPECT_FALSE(dashboard->isLoading());
}

TEST_F(FullAppControllerTest, SwipesMoveTheMarkHalfWayAndCompanySwitchShowsANewDashboard) {
  shell.moveToTab(1);
  shell.handleTabAnimation(1.4);
  EXPECT_EQ(shell.currentIndex(), 1);
  shell.handleTabAnimation(1.6);
  EXPECT_EQ(shell.currentIndex(), 2);
  shell.handleTabAnimation(1.4);
  EXPECT_EQ(shell.currentIndex(), 1);

  // The mark is on 1 before this call, so the 0 below comes from the company switch itself.
  shell.refreshDashboardForNewEmpresa();
  EXPECT_EQ(shell.dashboardGeneration(), 1);
  EXPECT_EQ(shell.tabIndex(), 0);
  EXPECT_EQ(shell.currentIndex(), 0);
}

TEST_F(FullAppControllerTest, TheSynchronisationManagerIsStartedOnce) {
  // Must be false first: otherwise the same check after the start would prove nothing about the
  // start.
  EXPECT_FALSE(platform::ProviderContainer::root().exists(backend::syncBackgroundManagerProvider));
  shell.startSynchronisation(platform::ProviderContainer::root());
  EXPECT_TRUE(shell.synchronisationStarted());
  EXPECT_TRUE(platform::ProviderContainer::root().exists(backend::syncBackgroundManagerProvider));
  shell.startSynchronisation(platform::ProviderContainer::root());
  // The manager builds its service in the background; let it finish before the test ends.
  runTask(platform::ProviderContainer::root().readAsync(backend::syncServiceProvider));
}

}  // namespace
}  // namespace orderstest
