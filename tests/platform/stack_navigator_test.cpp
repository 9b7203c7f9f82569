/*
 * Exercises the page stack of StackNavigator: a push that resolves with the value handed to pop,
 * deletion of pages that leave the stack, popping down to a named route, back requests put to a
 * page's guard, and service registrations that end with a page. Each test seeds its navigator with
 * replaceAll, so there is a bottom page that later pops cannot remove. Results and deletions are
 * awaited with waitUntil instead of being checked straight after the call.
 */
#include "platform/stack_navigator.h"

#include "platform/service_locator.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QLabel>
#include <QPointer>

#include <qcorotimer.h>

using platform::StackNavigator;
using testsupport::HomeTest;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Without a parent the page belongs to whoever takes it; the tests hand it to the navigator and do
// not delete it. The object name lets a test compare the widget on show with the reported route
// name.
QWidget* page(const QString& name) {
  auto* p = new QLabel(name);
  p->setObjectName(name);
  return p;
}

// A page whose back guard answers after a short wait.
class GuardedPage : public QWidget, public platform::BackGuard {
 public:
  explicit GuardedPage(bool allow) : _allow(allow) {}
  QCoro::Task<bool> mayPop() override {
    // Counted before the wait, so the request shows even while its answer is pending.
    ++asked;
    QTimer timer;
    timer.start(5);
    co_await timer;
    co_return _allow;
  }
  int asked = 0;

 private:
  bool _allow;
};

// Mirrors its own lifetime into a bool of the test, which can then watch a release without holding
// a shared_ptr that would prevent it.
struct Controller {
  explicit Controller(bool* alive) : alive(alive) { *alive = true; }
  ~Controller() { *alive = false; }
  bool* alive;
};

}  // namespace

TEST_F(HomeTest, PushedPageResultReachesTheAwaitingTask) {
  StackNavigator nav;
  nav.replaceAll(page("home"), "home");
  std::optional<QVariant> result;
  // The closure is a named local because the coroutine reads its captures again when the push
  // resumes; a temporary closure would be gone by then.
  auto waiter = [&]() -> QCoro::Task<void> { result = co_await nav.push(page("picker"), "picker"); };
  auto running = waiter();
  EXPECT_EQ(nav.currentRouteName(), "picker");
  EXPECT_EQ(nav.widget()->currentWidget()->objectName(), "picker");
  EXPECT_FALSE(result.has_value());
  nav.pop(QStringLiteral("chosen"));
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  EXPECT_EQ(result->toString(), "chosen");
  EXPECT_EQ(nav.currentRouteName(), "home");
  EXPECT_EQ(nav.widget()->currentWidget()->objectName(), "home");
}

TEST_F(HomeTest, PagesLeavingTheStackAreDeletedAndTheirPushesComplete) {
  StackNavigator nav;
  QPointer<QWidget> first = page("first");
  nav.replaceAll(first, "first");
  QPointer<QWidget> second = page("second");
  std::optional<QVariant> result;
  // The QPointer turns null when the page is destroyed, which is what the wait below checks along
  // with the result.
  auto waiter = [&]() -> QCoro::Task<void> { result = co_await nav.push(second, "second"); };
  auto running = waiter();

  nav.replace(page("third"), "third");  // replaces "second"
  ASSERT_TRUE(waitUntil([&] { return result.has_value() && !second; }));
  // A page replaced instead of popped gives its push an invalid QVariant, so the awaiting task
  // still ends.
  EXPECT_FALSE(result->isValid());
  EXPECT_TRUE(first);
  EXPECT_EQ(nav.depth(), 2);

  nav.replaceAll(page("login"), "login");
  ASSERT_TRUE(waitUntil([&] { return !first; }));
  EXPECT_EQ(nav.depth(), 1);
  EXPECT_FALSE(nav.canPop());
  nav.pop();  // the last page stays
  EXPECT_EQ(nav.currentRouteName(), "login");
  EXPECT_EQ(nav.widget()->count(), 1);
}

TEST_F(HomeTest, PopUntilStopsAtTheNamedPageOrTheLastOne) {
  StackNavigator nav;
  nav.replaceAll(page("launcher"), "launcher");
  for (const char* name : {"welcome", "login", "data"}) (void)nav.push(page(name), name);
  nav.popUntil("welcome");
  EXPECT_EQ(nav.currentRouteName(), "welcome");
  EXPECT_EQ(nav.depth(), 2);
  // An unknown name matches no page, so popping goes on from depth 2 to the bottom page.
  nav.popUntil("nowhere");
  EXPECT_EQ(nav.currentRouteName(), "launcher");
  EXPECT_EQ(nav.depth(), 1);
}

TEST_F(HomeTest, BackGuardDecidesWhetherABackRequestPops) {
  StackNavigator nav;
  nav.replaceAll(page("home"), "home");
  auto* refusing = new GuardedPage(false);
  (void)nav.push(refusing, "form");
  EXPECT_FALSE(runTask(nav.maybePop()));
  EXPECT_EQ(refusing->asked, 1);
  EXPECT_EQ(nav.currentRouteName(), "form");
  // A plain pop does not ask the guard: the refusing page goes, and the next "form" lies directly
  // on "home".
  nav.pop();

  (void)nav.push(new GuardedPage(true), "form");
  EXPECT_TRUE(runTask(nav.maybePop()));
  EXPECT_EQ(nav.currentRouteName(), "home");
  EXPECT_FALSE(runTask(nav.maybePop()));  // nothing under the last page
}

TEST_F(HomeTest, RegistrationWithoutOwnerIsReleasedWhenTheNavigatorPopsItsPage) {
  auto& locator = platform::ServiceLocator::instance();
  StackNavigator nav;
  nav.replaceAll(page("home"), "home");
  (void)nav.push(page("sales"), "sales");
  bool pageBound = false;
  bool permanent = false;
  bool explicitOwner = false;
  locator.put(std::make_shared<Controller>(&pageBound), {.tag = "sales_controller"});
  locator.put(std::make_shared<Controller>(&permanent), {.tag = "cart_controller", .permanent = true});
  // A page that registers while it is being built names itself as owner.
  QWidget* next = page("detail");
  locator.put(std::make_shared<Controller>(&explicitOwner), {.tag = "detail_controller", .owner = next});
  (void)nav.push(next, "detail");

  // Removes "detail" and with it the registration that names it as owner; the one made while
  // "sales" was on top must survive until that page goes too.
  nav.pop();
  ASSERT_TRUE(waitUntil([&] { return !explicitOwner; }));
  EXPECT_TRUE(pageBound);
  nav.pop();
  ASSERT_TRUE(waitUntil([&] { return !pageBound; }));
  EXPECT_FALSE(locator.isRegistered<Controller>("sales_controller"));
  EXPECT_TRUE(permanent);
  EXPECT_TRUE(locator.isRegistered<Controller>("cart_controller"));
}
