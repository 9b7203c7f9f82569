// The service's life cycle: start, timer, interval, pause, stop, dispose, and
// the provider that follows the login state.
#include "sync_fixture.h"

#include "backend/api_service.h"
#include "backend/auth_storage.h"
#include "backend/login_state.h"
#include "backend/sync/sync_providers.h"
#include "db/order_claim.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace synctest {
namespace {

using fakebackend::Reply;

class SyncLifecycle : public SyncFixture {
 protected:
  // Returns when the start is done, which can be while the first cycle still runs; tests use that
  // gap to look at a busy service.
  void start() { testsupport::runTask(service->startBackgroundSync(ref())); }
  void waitIdle() { ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isSyncing(); }, 20000)); }
};

TEST_F(SyncLifecycle, TwoStartsLeaveOneTimerAndOneRunningCycle) {
  addLocalCatalogue("001");
  start();
  EXPECT_TRUE(service->hasTimer());
  EXPECT_TRUE(service->isSyncing());
  start();  // its immediate cycle returns at once: the first still runs
  waitIdle();
  // hasTimer() would be true with two timers as well, so the log lines are counted to show that
  // only one was made.
  EXPECT_EQ(home.logLines().filter("Creando timer con intervalo").size(), 1);
  EXPECT_TRUE(home.logged("[SYNC SERVICE] Timer ya estaba activo"));
  EXPECT_EQ(home.logLines().filter("Progreso: Iniciando sincronización...").size(), 1);
  // One request to this route shows that a single cycle reached the back end.
  EXPECT_EQ(fake.requestsTo("/CatalogosService/periodos").size(), 1u);
}

TEST_F(SyncLifecycle, StartWithoutCompanyOrLoginCreatesNoTimer) {
  // Here the company is missing while the login state is still true; further down the session is
  // back and the login is false. Either one alone prevents the start.
  backend::AuthStorage::clearAll();
  start();
  EXPECT_FALSE(service->hasTimer());
  EXPECT_TRUE(home.logged("[SYNC SERVICE] No se inicia: usuario no logueado o empresaId = 000"));
  setSession("001");
  setLoggedIn(false);
  start();
  EXPECT_FALSE(service->hasTimer());
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(SyncLifecycle, IntervalComesFromTheCompanyParameters) {
  struct Case {
    const char* stored;  // SQL literal, or nullptr for no row
    int minutes;
  };
  // A number stored as text still counts, so '10' gives 10 minutes. Text that is no number, zero,
  // a negative value and a missing row all fall back to 25.
  const Case cases[] = {{"10", 10}, {"'10'", 10}, {"'abc'", 25}, {"0", 25}, {"-5", 25}, {nullptr, 25}};
  for (const Case& c : cases) {
    if (c.stored) {
      addCompany("001");
      // The literal goes into the statement as it stands, quotes included, because a bound value
      // could not vary the stored type this way.
      database->rawExecute(QStringLiteral("UPDATE parametros SET intervalo_sync = %1").arg(c.stored));
    } else {
      database->rawExecute(QStringLiteral("DELETE FROM parametros"));
    }
    testsupport::runTask(service->initInterval());
    EXPECT_EQ(service->syncInterval(), std::chrono::minutes(c.minutes)) << (c.stored ? c.stored : "no row");
  }
}

TEST_F(SyncLifecycle, StopThenStartMakesANewTimerWithTheNewInterval) {
  addLocalCatalogue("001");
  start();
  waitIdle();
  service->stopBackgroundSync();
  EXPECT_FALSE(service->hasTimer());
  EXPECT_TRUE(home.logged("[SYNC SERVICE] Timer detenido"));
  // Changed while no timer exists: the next start reads the row again and takes 7 minutes.
  database->rawExecute(QStringLiteral("UPDATE parametros SET intervalo_sync = 7"));
  start();
  EXPECT_TRUE(service->hasTimer());
  EXPECT_EQ(service->syncInterval(), std::chrono::minutes(7));
  // The log was not cleared, so the first start's line is counted too.
  EXPECT_EQ(home.logLines().filter("Creando timer con intervalo").size(), 2);
  waitIdle();
}

TEST_F(SyncLifecycle, PausedServiceRunsNoCycleUntilResumed) {
  int events = 0;
  // Pause and resume each announce themselves through progress; the counter shows when a call
  // changed nothing.
  QObject::connect(service.get(), &backend::SyncService::progress, [&] { ++events; });
  service->pause();
  EXPECT_EQ(events, 1);
  runCycle();
  // The cycle's task still ends normally while paused; it just sends nothing.
  EXPECT_TRUE(fake.requests().empty());
  service->resume();
  EXPECT_EQ(events, 2);
  service->resume();  // not paused: no event
  EXPECT_EQ(events, 2);
  addLocalCatalogue("001");
  runCycle();
  EXPECT_FALSE(fake.requests().empty());
}

TEST_F(SyncLifecycle, TickChecksTheLoginState) {
  addLocalCatalogue("001");
  start();
  waitIdle();
  // Drops the first cycle's requests, so that the checks below see only what the ticks cause.
  fake.clearLog();
  setLoggedIn(false);
  // Calls the slot by name, in place of waiting 25 minutes for the timer.
  QMetaObject::invokeMethod(service.get(), "onTick");
  EXPECT_TRUE(home.logged("[SYNC SERVICE] Ignorado: usuario no logueado"));
  EXPECT_TRUE(fake.requests().empty());
  setLoggedIn(true);
  QMetaObject::invokeMethod(service.get(), "onTick");
  EXPECT_TRUE(home.logged("[SYNC SERVICE] Ejecutando sincronización periódica"));
  waitIdle();
  EXPECT_FALSE(fake.requests().empty());
}

TEST_F(SyncLifecycle, DisposeLetsTheFactoryMakeAFreshService) {
  service->pause();
  service->dispose();
  EXPECT_EQ(backend::SyncService::instance(), nullptr);
  auto fresh = backend::SyncService::create(database, http);
  // The fixture still holds the old service, so the new one cannot have been given the same
  // address.
  EXPECT_NE(fresh, service);
  EXPECT_FALSE(fresh->isPaused());
  // While an instance lives the arguments are ignored, so even null ones return it.
  EXPECT_EQ(backend::SyncService::create(nullptr, nullptr), fresh);
  // Handed to the fixture so that TearDown disposes the instance the factory now holds.
  service = fresh;
}

TEST_F(SyncLifecycle, AnOrderLeftBeingSentIsSentAfterTheNextStart) {
  addLocalCatalogue("001");
  // State E with no claim in this run is what a program closed in the middle of a send leaves
  // behind.
  addOrder("001", 9, "E");
  start();
  waitIdle();
  EXPECT_TRUE(home.logged("órdenes en estado E de un envío interrumpido vuelven a P"));
  EXPECT_EQ(fake.requestsTo(fakebackend::kOrderUploadPath).size(), 1u);
  EXPECT_EQ(order("001", 9).estado, "X");
}

TEST_F(SyncLifecycle, AnOrderBeingSentWhenTheServiceStartsIsPostedOnce) {
  addLocalCatalogue("001");
  addOrder("001", 9);
  // The order area's "Enviar": the claim shared with the synchronisation, then
  // its post, which the back end answers only once the cycle is over.
  auto cycleOver = std::make_shared<std::promise<void>>();
  // A shared future can be copied into the handler and waited on by more than one call.
  std::shared_future<void> over = cycleOver->get_future().share();
  auto posts = std::make_shared<std::atomic<int>>(0);
  fake.on("POST", fakebackend::kOrderUploadPath, [over, posts](const fakebackend::LoggedRequest&) {
    // Only the first post is held. A wrong second one would be answered at once and show up in the
    // count, and the 20 second limit keeps a failing test from hanging.
    if (++*posts == 1) over.wait_for(std::chrono::seconds(20));
    return Reply::json(fakebackend::Json{{"success", true}, {"documento", "4711"}});
  });
  // The claim moves the order from P to E and marks it as this run's own, so the start below must
  // not take it for an interrupted send.
  ASSERT_TRUE(db::OrderClaims::claim(*database, "001", 9));
  backend::ApiService api(http, http);
  auto sending = api.saveOrden(fakebackend::Json{{"tipousr", "2"}}, QStringLiteral("001"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return *posts == 1; }));

  start();
  waitIdle();
  EXPECT_EQ(order("001", 9).estado, "E");  // still the manual send's
  // Has to come before the wait on the manual send, whose answer is held until this promise is
  // set.
  cycleOver->set_value();
  testsupport::runTask(std::move(sending));
  EXPECT_EQ(fake.requestsTo(fakebackend::kOrderUploadPath).size(), 1u);
  // The test took the claim by hand, so it also closes it, with the document number from the
  // answer.
  db::OrderClaims::accept(*database, "001", 9, "4711");
}

TEST_F(SyncLifecycle, BackgroundManagerFollowsTheLoginState) {
  addLocalCatalogue("001");
  setLoggedIn(false);
  auto& root = platform::ProviderContainer::root();
  // The first read brings the manager to life; with the login false it reports a stop.
  root.read(backend::syncBackgroundManagerProvider);
  ASSERT_TRUE(testsupport::waitUntil([&] { return home.logged("[SYNC] Deteniendo sincronización..."); }));
  setLoggedIn(true);
  ASSERT_TRUE(testsupport::waitUntil([&] { return home.logged("[SYNC] Iniciando sincronización..."); }));
  // The log line comes before the timer is certain to exist, so the timer gets a wait of its own.
  ASSERT_TRUE(testsupport::waitUntil([&] { return service->hasTimer(); }));
  root.read(backend::syncBackgroundManagerProvider);  // a later read changes nothing
  waitIdle();
  setLoggedIn(false);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->hasTimer(); }));
}

}  // namespace
}  // namespace synctest
