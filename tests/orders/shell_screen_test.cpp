// The order area's shell as a widget: its own tab logic per shell, the order
// that outlives it, tabs chosen by a screen reader, a swipe back to the
// dashboard, and a renewed dashboard that works.
#include "orders_fixture.h"
#include "screen_finder.h"

#include "backend/api_client.h"
#include "db/db_instance.h"
#include "orders/dashboard_controller.h"
#include "orders/dashboard_screen.h"
#include "orders/full_app_screen.h"
#include "orders/order_controller.h"
#include "orders/product_search.h"
#include "orders/products_flow_controller.h"
#include "platform/service_locator.h"
#include "ui/icon_tab_bar.h"
#include "ui/swipe_pages.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using orders::FullAppController;
using orders::ShoppingManagerFullApp;
using testsupport::waitUntil;

class ShellScreenTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    navigator = useRecordingNavigator();
    useConnectivity(true);
    fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
    fake.answer("GET", ordersPath("/getResumen"), Reply::json(Json{{"success", false}}));
    fake.answer("GET", "/CatalogosService/clientes", Reply::json(Json{{"registros", Json::array()}}));
  }
  // The dashboard's order lists (the products flow asks for one of 200 to find customers).
  size_t fetches() {
    size_t count = 0;
    for (const auto& request : fake.requestsTo(ordersPath("/getListOrdenes"))) count += request.json()["limit"] == "100";
    return count;
  }
  FullAppController* registered() {
    return platform::ServiceLocator::instance().tryFind<FullAppController>(FullAppController::kTag);
  }
  orders::DashboardController* dashboardOf(ShoppingManagerFullApp& shell) {
    auto* page = qobject_cast<orders::DashboardScreen*>(shell.pages()->page(FullAppController::Dashboard));
    return page ? page->controller() : nullptr;
  }
  void drag(QWidget* target, int fromX, int toX) {
    const QPoint from(fromX, target->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, from, target->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    for (int x = fromX; x != toX; x += (toX > fromX ? 20 : -20)) {
      const QPoint at(x, from.y());
      QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &move);
    }
    const QPoint to(toX, from.y());
    QMouseEvent release(QEvent::MouseButtonRelease, to, target->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  }

  std::shared_ptr<testsupport::RecordingNavigator> navigator;
};

TEST_F(ShellScreenTest, ASecondShellKeepsWorkingTabsAndTheOrderOutlivesBoth) {
  auto& order = orders::OrderController::registered();
  order.setDb(database);
  addProduct("A", 10);
  runTask(order.addProductToOrder(orders::ProductSearch::page(*database, {"001", "01", "01"}, QString(), 5, 0).at(0)));

  auto first = std::make_unique<ShoppingManagerFullApp>();
  auto second = std::make_unique<ShoppingManagerFullApp>(FullAppController::Products);
  EXPECT_EQ(registered(), second->controller());
  first.reset();  // the older shell goes: the newer one keeps its own tab logic
  ASSERT_EQ(registered(), second->controller());
  second->resize(480, 800);
  second->show();
  EXPECT_EQ(second->currentPage(), FullAppController::Products);
  QTabBar* tabs = second->bar()->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
  ASSERT_TRUE(waitUntil([&] { return second->currentPage() == FullAppController::Profile; }));
  EXPECT_EQ(second->controller()->currentIndex(), FullAppController::Profile);
  second.reset();
  // The order in progress belongs to no shell.
  EXPECT_EQ(&orders::OrderController::registered(), &order);
  EXPECT_EQ(order.lines().size(), 1u);
}

TEST_F(ShellScreenTest, ATabChosenByAScreenReaderIsTheOneSelectedAndItsPageShows) {
  ShoppingManagerFullApp shell;
  shell.resize(480, 800);
  shell.show();
  QTabBar* tabs = shell.bar()->tabBar();
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs);
  ASSERT_NE(bar, nullptr);
  ASSERT_GE(bar->childCount(), 3);  // the tabs first (then the bar's scroll buttons)
  EXPECT_EQ(bar->child(2)->text(QAccessible::Name), "Perfil");
  QAccessibleActionInterface* press = bar->child(2)->actionInterface();
  ASSERT_NE(press, nullptr);
  press->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(waitUntil([&] { return shell.currentPage() == FullAppController::Profile; }));
  // One tab is the current one (the tab bar reports it as its focused tab) and no tab is "pressed".
  int current = 0;
  for (int i = 0; i < 3; ++i) {
    current += bar->child(i)->state().focused ? 1 : 0;
    EXPECT_FALSE(bar->child(i)->state().pressed) << i;
  }
  EXPECT_EQ(current, 1);
  EXPECT_TRUE(bar->child(2)->state().focused);
  EXPECT_EQ(tabs->currentIndex(), FullAppController::Profile);
  EXPECT_EQ(shell.bar()->markedIndex(), FullAppController::Profile);
  // The keyboard moves the selection the same way.
  tabs->setFocus();
  QTest::keyClick(tabs, Qt::Key_Left);
  ASSERT_TRUE(waitUntil([&] { return shell.currentPage() == FullAppController::Products; }));
}

TEST_F(ShellScreenTest, ASwipeFromTheProductsToTheDashboardFetchesItsOrdersAgain) {
  ShoppingManagerFullApp shell(FullAppController::Products);
  shell.resize(480, 800);
  shell.show();
  ASSERT_TRUE(waitUntil([&] { return dashboardOf(shell) && fetches() == 1 && !dashboardOf(shell)->isLoading(); }));
  const size_t before = fetches();
  drag(shell.pages(), 100, 420);  // the finger moves right: the page on the left comes in
  ASSERT_TRUE(waitUntil([&] { return shell.currentPage() == FullAppController::Dashboard; }));
  EXPECT_EQ(shell.controller()->currentIndex(), FullAppController::Dashboard);
  EXPECT_EQ(shell.bar()->tabBar()->currentIndex(), FullAppController::Dashboard);
  ASSERT_TRUE(waitUntil([&] { return fetches() == before + 1; }));

  // A short drag springs back and clicks nothing.
  drag(shell.pages(), 200, 260);
  QTest::qWait(2 * ui::SwipePages::kSettleMs);
  EXPECT_EQ(shell.currentPage(), FullAppController::Dashboard);
}

TEST_F(ShellScreenTest, TheRenewedDashboardHasItsOwnControllerAndItsRefreshWorks) {
  ShoppingManagerFullApp shell;
  shell.resize(480, 800);
  shell.show();
  ASSERT_TRUE(waitUntil([&] { return dashboardOf(shell) != nullptr; }));
  orders::DashboardController* old = dashboardOf(shell);
  shell.controller()->refreshDashboardForNewEmpresa();
  ASSERT_TRUE(waitUntil([&] { return dashboardOf(shell) && dashboardOf(shell) != old; }));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old page is gone
  orders::DashboardController* renewed = dashboardOf(shell);
  ASSERT_NE(renewed, nullptr);
  EXPECT_EQ(platform::ServiceLocator::instance().tryFind<orders::DashboardController>(
                orders::DashboardController::kTag),
            renewed);
  ASSERT_TRUE(waitUntil([&] { return !renewed->isLoading(); }));
  const size_t before = fetches();
  ASSERT_TRUE(clickShown("ordersRefreshButton"));
  ASSERT_TRUE(waitUntil([&] { return fetches() == before + 1; }));
}

}  // namespace
}  // namespace orderstest
