#include "platform/provider_container.h"

#include "support/run_task.h"
#include "support/temp_home.h"

#include <QTimer>

#include <qcorotimer.h>

using platform::FutureProvider;
using platform::Provider;
using platform::ProviderContainer;
using platform::Ref;
using platform::StateProvider;

namespace {

int builds = 0;
StateProvider<bool> loggedIn("loggedIn", [](Ref&) { return false; });
Provider<QString> greeting("greeting", [](Ref& ref) {
  ++builds;
  return ref.watch(loggedIn) ? QStringLiteral("hola") : QStringLiteral("adios");
});
FutureProvider<int> slowValue("slowValue", [](Ref&) -> QCoro::Task<int> {
  ++builds;
  QTimer timer;
  timer.start(20);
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
  EXPECT_EQ(builds, 2);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(false, true));
}

TEST(ProviderContainer, AsyncValueIsBuiltOnceForConcurrentReaders) {
  ProviderContainer container;
  builds = 0;
  auto both = [&]() -> QCoro::Task<int> {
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
