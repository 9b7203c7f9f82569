/*
 * Checks which page popScreen closes for a given widget. It looks at the navigators above the
 * widget, nearest first, then at the one in the service locator, and answers false when none can
 * go back. The fixture nests one navigator inside a page of another, and the later tests use a
 * lone widget and a real StackNavigator. Results are read from the task's answer and from depth().
 */
#include "ui/pop_screen.h"

#include "platform/service_locator.h"
#include "platform/stack_navigator.h"
#include "support/recording_fakes.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QPointer>

#include <gtest/gtest.h>

using testsupport::RecordingNavigator;

namespace {

// A page that declines back requests.
class GuardedPage : public QWidget, public platform::BackGuard {
 public:
  using QWidget::QWidget;
  QCoro::Task<bool> mayPop() override { co_return false; }
};

// window ─ root navigator: [home, outer]
//            outer ─ nested navigator: [inner (, extra)]
class PopScreenTest : public testsupport::HomeTest {
 protected:
  // Leaves root at depth 2 and nested at depth 1. The parent links matter: context sits in inner,
  // inner in outer and outer in window, so a walk upwards meets nested before root.
  PopScreenTest() {
    root = new RecordingNavigator;
    root->setParent(&window);
    home = new QWidget(&window);
    outer = new QWidget(&window);
    push(root, home);
    push(root, outer);
    nested = new RecordingNavigator;
    nested->setParent(outer);
    inner = new QWidget(outer);
    push(nested, inner);
    context = new QWidget(inner);
  }

  // Keeps the task that push returns for as long as the fixture lives; no test awaits it.
  void push(RecordingNavigator* navigator, QWidget* page) { pushes.push_back(navigator->push(page)); }

  QWidget window;
  RecordingNavigator* root;
  RecordingNavigator* nested;
  QWidget* home;
  // Becomes null when the page is deleted, which is how a test sees that closing it destroyed it.
  QPointer<QWidget> outer;
  QWidget* inner;
  QWidget* context;
  std::vector<QCoro::Task<QVariant>> pushes;
};

}  // namespace

TEST_F(PopScreenTest, FindsNavigatorsNearestFirst) {
  const auto above = ui::navigatorsAbove(context);
  ASSERT_EQ(above.size(), 2);
  EXPECT_EQ(above[0], nested);
  EXPECT_EQ(above[1], root);
  EXPECT_TRUE(ui::navigatorsAbove(nullptr).isEmpty());
}

TEST_F(PopScreenTest, NestedNavigatorThatCanGoBackClosesItsOwnPage) {
  auto* extra = new QWidget(outer);
  push(nested, extra);
  auto* button = new QWidget(extra);
  EXPECT_TRUE(testsupport::runTask(ui::popScreen(button)));
  // Only extra is closed: nested goes from 2 to 1 and root stays at 2.
  EXPECT_EQ(nested->depth(), 1);
  EXPECT_EQ(root->depth(), 2);
}

TEST_F(PopScreenTest, NestedNavigatorAtItsFirstPageClosesTheRootPage) {
  EXPECT_TRUE(testsupport::runTask(ui::popScreen(context)));
  EXPECT_EQ(root->depth(), 1);
  // Deleting outer also deletes its children nested, inner and context, so those pointers must not
  // be used after this.
  EXPECT_TRUE(outer.isNull());
}

TEST_F(PopScreenTest, TheAskedNavigatorsAnswerIsReturned) {
  auto* guarded = new GuardedPage(&window);
  push(root, guarded);
  auto* button = new QWidget(guarded);
  // The guard's refusal is the final answer: popScreen does not go on to another navigator, and
  // root keeps its 3 pages.
  EXPECT_FALSE(testsupport::runTask(ui::popScreen(button)));
  EXPECT_EQ(root->depth(), 3);
}

TEST_F(PopScreenTest, GlobalNavigatorWhenNoneAboveCanGoBack) {
  root->pop();  // only home is left
  auto global = std::make_shared<RecordingNavigator>();
  platform::ServiceLocator::instance().put<platform::Navigator>(global);
  QWidget loose;
  // The global navigator is still empty, so it cannot go back either.
  EXPECT_FALSE(testsupport::runTask(ui::popScreen(&loose)));
  EXPECT_FALSE(testsupport::runTask(ui::popScreen(home)));

  auto t1 = global->push(new QWidget);
  auto t2 = global->push(new QWidget);
  EXPECT_TRUE(testsupport::runTask(ui::popScreen(&loose)));
  EXPECT_EQ(global->depth(), 1);
  EXPECT_EQ(root->depth(), 1);
}

TEST(PopScreenAlone, NothingToCloseGivesFalse) {
  testsupport::TempHome home;
  QWidget page;
  EXPECT_FALSE(testsupport::runTask(ui::popScreen(&page)));
}

// The window's page stack: found through the service locator, or through the
// property that links its widget to it.
TEST(PopScreenStack, WindowStackNavigatorClosesThePage) {
  testsupport::TempHome home;
  for (bool linked : {false, true}) {
    auto stack = std::make_shared<platform::StackNavigator>();
    if (linked) {
      // The property holds a bare pointer that owns nothing; the shared pointer keeps the
      // navigator alive.
      stack->widget()->setProperty(ui::kNavigatorProperty, QVariant::fromValue<QObject*>(stack.get()));
    } else {
      platform::ServiceLocator::instance().put<platform::Navigator>(stack);
    }
    auto first = stack->push(new QWidget);
    auto* page = new QWidget;
    auto second = stack->push(page);
    auto* field = new QWidget(page);
    if (linked) {
      // value(0) gives null for an empty list, so a missing link fails the check instead of
      // reading out of range.
      EXPECT_EQ(ui::navigatorsAbove(field).value(0), stack.get());
    }
    EXPECT_TRUE(testsupport::runTask(ui::popScreen(field))) << linked;
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_FALSE(testsupport::runTask(ui::popScreen(stack->currentPage()))) << linked;
    // Drops the registered stack, so the linked round can succeed only through the property.
    platform::ServiceLocator::instance().reset();
  }
}
