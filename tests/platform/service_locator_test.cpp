/*
 * Checks how long the shared ServiceLocator keeps what is put into it, and how type and tag
 * together pick a registration. A small counting type shows when objects are created and
 * destroyed, so the tests see real releases and not just missing entries.
 */
#include "platform/service_locator.h"

#include "support/run_task.h"
#include "support/temp_home.h"

#include <QWidget>

using testsupport::HomeTest;

namespace {

// Keeps the caller's int equal to the number of living instances, and records in started that
// onStart was called.
struct Controller {
  explicit Controller(int* alive) : alive(alive) { ++*alive; }
  ~Controller() { --*alive; }
  void onStart() { started = true; }
  int* alive;
  bool started = false;
};

}  // namespace

TEST_F(HomeTest, PageBoundRegistrationIsReleasedWithItsPage) {
  auto& locator = platform::ServiceLocator::instance();
  int alive = 0;
  auto* page = new QWidget();
  locator.put(std::make_shared<Controller>(&alive), {.tag = "cart_controller", .owner = page});
  locator.put(std::make_shared<Controller>(&alive), {.tag = "products_flow_controller", .permanent = true});
  EXPECT_TRUE(locator.find<Controller>("cart_controller").started);
  EXPECT_EQ(alive, 2);
  // Deleting the owner releases only the registration bound to it, so alive falls from 2 to 1.
  delete page;
  EXPECT_FALSE(locator.isRegistered<Controller>("cart_controller"));
  EXPECT_TRUE(locator.isRegistered<Controller>("products_flow_controller"));
  EXPECT_EQ(alive, 1);
  // A permanent registration refuses a plain remove; the extra true on the next line forces it.
  EXPECT_FALSE(locator.remove<Controller>("products_flow_controller"));
  EXPECT_TRUE(locator.remove<Controller>("products_flow_controller", true));
  EXPECT_EQ(alive, 0);
}

TEST_F(HomeTest, FindOfAnUnregisteredTypeThrows) {
  EXPECT_THROW(platform::ServiceLocator::instance().find<Controller>(), std::runtime_error);
}

TEST_F(HomeTest, TagsKeepRegistrationsApartAndARepeatedPutKeepsTheFirst) {
  auto& locator = platform::ServiceLocator::instance();
  int alive = 0;
  auto& cart = locator.put(std::make_shared<Controller>(&alive), {.tag = "cart_controller", .permanent = true});
  auto& again = locator.put(std::make_shared<Controller>(&alive), {.tag = "cart_controller", .permanent = true});
  EXPECT_EQ(&cart, &again);
  EXPECT_EQ(alive, 1);  // the second object was dropped, the first kept
  // The tag is part of the key, so a lookup without one does not match a tagged entry.
  EXPECT_FALSE(locator.isRegistered<Controller>());
  EXPECT_FALSE(locator.isRegistered<Controller>("dashboard_controller"));

  auto made = [&]() -> QCoro::Task<std::shared_ptr<Controller>> { co_return std::make_shared<Controller>(&alive); };
  Controller* async = testsupport::runTask(locator.putAsync<Controller>(made, {.tag = "dashboard_controller"}));
  EXPECT_EQ(async, &locator.find<Controller>("dashboard_controller"));
  EXPECT_TRUE(async->started);
  EXPECT_NE(async, &cart);
  // Not registered as permanent, so a plain remove is enough; only the cart's object is left
  // alive.
  EXPECT_TRUE(locator.remove<Controller>("dashboard_controller"));
  EXPECT_EQ(alive, 1);
}
