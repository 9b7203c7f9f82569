/*
 * Follows provider values through their whole life: disposal, a failure that is kept, and
 * rebuilding with and without a listener. The build functions leave their marks in file-level
 * counters, which each test resets before using a fresh container.
 */
#include "platform/provider_container.h"

#include "support/run_task.h"

#include <QTimer>

#include <qcorotimer.h>

#include <stdexcept>

using platform::FutureProvider;
using platform::Provider;
using platform::ProviderContainer;
using platform::Ref;
using platform::StateProvider;

namespace {

int disposed = 0;
int attempts = 0;
bool failNext = true;

Provider<int> withCleanup("withCleanup", [](Ref& ref) {
  // The hook belongs to the value built in this run, not to the provider as a whole.
  ref.onDispose([] { ++disposed; });
  return 7;
});

// Fails on its first build, succeeds once asked again after an invalidation.
FutureProvider<QString> flakyLoad("flakyLoad", [](Ref&) -> QCoro::Task<QString> {
  ++attempts;
  QTimer timer;
  timer.start(5);
  co_await timer;
  if (failNext) {
    // Cleared before the throw, so exactly one build fails and the next returns "ok".
    failNext = false;
    throw std::runtime_error("sin conexión");
  }
  co_return QStringLiteral("ok");
});

StateProvider<int> company("company", [](Ref&) { return 0; });
int counterBuilds = 0;
Provider<int> perCompany("perCompany", [](Ref& ref) {
  ++counterBuilds;
  return ref.watch(company) * 10;
});

}  // namespace

TEST(ProviderLifecycle, DisposalHooksRunOnInvalidateAndClear) {
  ProviderContainer container;
  disposed = 0;
  EXPECT_EQ(container.read(withCleanup), 7);
  container.invalidate(withCleanup);
  EXPECT_EQ(disposed, 1);
  // Invalidating drops the value without building a new one; that waits for the next read.
  EXPECT_FALSE(container.exists(withCleanup));
  EXPECT_EQ(container.read(withCleanup), 7);
  container.clear();
  EXPECT_EQ(disposed, 2);
}

TEST(ProviderLifecycle, FailedAsyncValueIsSharedUntilInvalidated) {
  ProviderContainer container;
  attempts = 0;
  failNext = true;
  EXPECT_THROW(testsupport::runTask(container.readAsync(flakyLoad)), std::runtime_error);
  EXPECT_THROW(testsupport::runTask(container.readAsync(flakyLoad)), std::runtime_error);
  EXPECT_EQ(attempts, 1);
  // Only this lets the load run again, taking attempts from 1 to 2.
  container.invalidate(flakyLoad);
  EXPECT_EQ(testsupport::runTask(container.readAsync(flakyLoad)), "ok");
  EXPECT_EQ(attempts, 2);
}

TEST(ProviderLifecycle, ListenedValueIsRebuiltAtOnceWhenItsSourceChanges) {
  ProviderContainer container;
  counterBuilds = 0;
  std::vector<int> heard;
  const int id = container.listen(perCompany, [&](const int&, const int& next) { heard.push_back(next); });
  container.setState(company, 3);
  EXPECT_EQ(heard, std::vector<int>{30});
  // The rebuild has happened with no read in between, because a listener is waiting for the value.
  EXPECT_EQ(counterBuilds, 2);
  container.unlisten(id);
  container.setState(company, 4);
  EXPECT_EQ(heard, std::vector<int>{30});  // no longer listened: rebuilt lazily
  // With the listener gone, this read brings the value up to date: 4 * 10 = 40.
  EXPECT_EQ(container.read(perCompany), 40);
}
