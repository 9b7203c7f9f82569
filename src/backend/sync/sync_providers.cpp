/*
 * Wires the synchronisation service to the provider container and to the login state. One provider
 * builds the service once the database is open; the other listens to the login and launches
 * followLogin at each notice, which fetches the service and starts or stops it.
 */
#include "backend/sync/sync_providers.h"

#include "backend/http_client_provider.h"
#include "backend/login_state.h"
#include "db/db_instance.h"
#include "platform/log.h"

namespace backend {
namespace {

QCoro::Task<std::shared_ptr<SyncService>> buildService(platform::Ref& ref) {
  // Everything read through `ref` is read before the first wait.
  std::shared_ptr<HttpClient> http = ref.read(apiHttpClientProvider);
  QFuture<std::shared_ptr<db::AppDatabase>> database = ref.watch(db::appDatabaseProvider);
  std::shared_ptr<db::AppDatabase> opened = co_await database;
  // SyncService::create returns the existing instance if there is one, and then ignores both
  // arguments.
  co_return SyncService::create(std::move(opened), std::move(http));
}

// `ref` is taken by value because the coroutine outlives the listener call that launches it.
// Nobody awaits the task, so standard exceptions are logged here.
QCoro::Task<void> followLogin(platform::Ref ref, bool loggedIn) {
  try {
    std::shared_ptr<SyncService> service = co_await ref.container().readAsync(syncServiceProvider);
    if (loggedIn) {
      platform::logLine(QStringLiteral("[SYNC] Iniciando sincronización..."));
      co_await service->startBackgroundSync(ref);
    } else {
      platform::logLine(QStringLiteral("[SYNC] Deteniendo sincronización..."));
      service->stopBackgroundSync();
    }
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("[SYNC] No se pudo seguir el estado de sesión: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace

platform::FutureProvider<std::shared_ptr<SyncService>> syncServiceProvider("syncServiceProvider", buildService);

platform::Provider<bool> syncBackgroundManagerProvider("syncBackgroundManagerProvider", [](platform::Ref& ref) {
  // A copy for the listener, which outlives this builder's reference.
  platform::Ref own = ref;
  ref.listen(
      isLoggedInProvider, [own](const bool&, const bool& loggedIn) { followLogin(own, loggedIn); }, true);
  return true;
});

}  // namespace backend
