/*
 * Checks when a ProviderContainer builds, reuses, rebuilds and disposes of values, mostly by
 * counting how often the build functions run. The providers and counters are shared by the tests,
 * so each test makes its own container and resets the counters it uses before the first read.
 * Synchronous values are read directly, while asynchronous ones are run to their end through
 * runTask.
 */
#include "platform/provider_container.h"

#include "support/run_task.h"
#include "support/temp_home.h"

#include <QTimer>

#include <qcorotimer.h>

#include <stdexcept>

using platform::FutureProvider;
using platform::Provider;
using platform::ProviderContainer;
using platform::Ref;
using platform::StateProvider;

namespace {

// Raised by both greeting and slowValue, so a test that read the two together could not tell their
// builds apart.
int builds = 0;
StateProvider<bool> loggedIn("loggedIn", [](Ref&) { return false; });
Provider<QString> greeting("greeting", [](Ref& ref) {
  ++builds;
  // Reading through watch is what ties greeting to loggedIn, so that a change of state leads to a
  // rebuild.
  return ref.watch(loggedIn) ? QStringLiteral("hola") : QStringLiteral("adios");
});
FutureProvider<int> slowValue("slowValue", [](Ref&) -> QCoro::Task<int> {
  ++builds;
  QTimer timer;
  timer.start(20);
  // Suspends the build, so a second reader can arrive while the first is still waiting.
  co_await timer;
  co_return 42;
});

}  // namespace

TEST(ProviderContainer, WatchedValuesRebuildOnChangeAndListenersHearIt) {
  ProviderContainer container;
  builds = 0;
  EXPECT_EQ(container.read(greeting), "adios");
  EXPECT_EQ(container.read(greeting), "adios");
  EXPECT_EQ(builds, 1);
  std::vector<std::pair<bool, bool>> seen;
  container.listen(loggedIn, [&](bool prev, bool next) { seen.emplace_back(prev, next); });
  container.setState(loggedIn, true);
  container.setState(loggedIn, true);  // same value: no notification
  EXPECT_EQ(container.read(greeting), "hola");
  // One build for the first two reads and one after the change to true; the repeated setState adds
  // none.
  EXPECT_EQ(builds, 2);
  // An assertion that stops the test, because the next line indexes the first element.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(false, true));
}

TEST(ProviderContainer, AsyncValueIsBuiltOnceForConcurrentReaders) {
  ProviderContainer container;
  builds = 0;
  auto both = [&]() -> QCoro::Task<int> {
    // Both reads are started before either is awaited, so they overlap. One build serves them
    // both: 42 + 42 = 84.
    auto a = container.readAsync(slowValue);
    auto b = container.readAsync(slowValue);
    co_return (co_await std::move(a)) + (co_await std::move(b));
  };
  EXPECT_EQ(testsupport::runTask(both()), 84);
  EXPECT_EQ(builds, 1);
  container.invalidate(slowValue);
  EXPECT_EQ(testsupport::runTask(container.readAsync(slowValue)), 42);
  EXPECT_EQ(builds, 2);
}

namespace {

int disposed = 0;
int attempts = 0;
bool failNext = true;

Provider<int> withCleanup("withCleanup", [](Ref& ref) {
  // Registered anew by each build, so every built value brings its own hook.
  ref.onDispose([] { ++disposed; });
  return 7;
});

// Fails on its first build, succeeds once asked again after an invalidation.
FutureProvider<QString> flakyLoad("flakyLoad", [](Ref&) -> QCoro::Task<QString> {
  // Counted before the wait and the throw, so failed builds count too.
  ++attempts;
  QTimer timer;
  timer.start(5);
  co_await timer;
  if (failNext) {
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
  EXPECT_FALSE(container.exists(withCleanup));
  // Builds a second value with its own hook, which clear then runs. Without this read there would
  // be nothing left to dispose of and the count would stay at 1.
  EXPECT_EQ(container.read(withCleanup), 7);
  container.clear();
  EXPECT_EQ(disposed, 2);
}

TEST(ProviderLifecycle, FailedAsyncValueIsSharedUntilInvalidated) {
  ProviderContainer container;
  attempts = 0;
  failNext = true;
  EXPECT_THROW(testsupport::runTask(container.readAsync(flakyLoad)), std::runtime_error);
  // failNext is already false here, so a new build would succeed; the throw shows that the stored
  // failure is handed out again.
  EXPECT_THROW(testsupport::runTask(container.readAsync(flakyLoad)), std::runtime_error);
  EXPECT_EQ(attempts, 1);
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
  // Listening built the value once, for company 0, and the change to 3 built it again. Only the
  // second result, 30, was reported.
  EXPECT_EQ(counterBuilds, 2);
  container.unlisten(id);
  container.setState(company, 4);
  EXPECT_EQ(heard, std::vector<int>{30});  // no longer listened: rebuilt lazily
  EXPECT_EQ(container.read(perCompany), 40);
}
