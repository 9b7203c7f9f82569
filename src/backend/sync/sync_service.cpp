#include "backend/sync/sync_service.h"

#include "backend/api_service.h"
#include "backend/auth_storage.h"
#include "backend/connectivity_service.h"
#include "backend/http_client.h"
#include "backend/login_state.h"
#include "backend/session_events.h"
#include "backend/sync/catalogue_download.h"
#include "backend/sync/customer_upload.h"
#include "backend/sync/cycle_owner.h"
#include "backend/sync/sync_error_text.h"
#include "backend/sync/sync_events.h"
#include "backend/sync/order_upload.h"
#include "backend/sync/sale_upload.h"
#include "backend/sync/sync_log.h"
#include "backend/sync/sync_store.h"
#include "db/sync_schedule.h"
#include "platform/log.h"
#include "platform/notices.h"
#include "platform/program_quit.h"
#include "platform/service_locator.h"

#include <QTimer>

#include <qcorofuture.h>

namespace backend {
namespace {

constexpr qint64 kFutureToleranceSeconds = 300;

std::shared_ptr<SyncService>& instanceSlot() {
  static std::shared_ptr<SyncService> instance;
  return instance;
}

// The company of the stored session: "ciadefault" as text, "000" when none.
QString sessionCompany() { return AuthStorage::companyId().value_or(QStringLiteral("000")); }

// The entities whose rows the till's product screens show: the products and
// their classes, prices and stock, and the tills (the price list and the
// warehouse the screens read them in).
bool showsInTill(const QString& endpoint) {
  for (const char* shown : {"productos", "precios", "existencias", "cajas"}) {
    if (endpoint == QLatin1String(shown)) return true;
  }
  return false;
}

bool hasToken() {
  const std::optional<QString> token = AuthStorage::getToken();
  return token && !token->isEmpty();
}

// A download the disk had no room for is told to whoever works at the program.
void tellNotStored(std::exception_ptr failure) {
  const std::optional<QString> text = downloadNotStoredText(failure);
  auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>();
  if (!text || !notices) return;
  notices->show(platform::Notice{
      .title = QStringLiteral("Error"), .message = *text, .position = platform::Notice::Position::Top});
}

}  // namespace

std::shared_ptr<SyncService> SyncService::create(std::shared_ptr<db::AppDatabase> database,
                                                 std::shared_ptr<HttpClient> httpClient) {
  std::shared_ptr<SyncService>& slot = instanceSlot();
  if (!slot) slot.reset(new SyncService(std::move(database), std::move(httpClient)));
  return slot;
}

std::shared_ptr<SyncService> SyncService::instance() { return instanceSlot(); }

void SyncService::resetInstanceForTests() { instanceSlot().reset(); }

SyncService::SyncService(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<HttpClient> httpClient)
    : _httpClient(std::move(httpClient)), _db(std::move(database)), _store(std::make_unique<SyncStore>(*_db)) {
  qRegisterMetaType<SyncProgress>();
  readCompany();
  // Queued: the session is written on, and the write's caller goes on first.
  connect(&SessionEvents::instance(), &SessionEvents::sessionChanged, this, &SyncService::resumeInterrupted,
          Qt::QueuedConnection);
  connect(&platform::ProgramQuit::instance(), &platform::ProgramQuit::quitting, this, &SyncService::stopForQuit);
}

SyncService::~SyncService() = default;

void SyncService::readCompany() { _ciadefault = sessionCompany(); }

void SyncService::addProgress() {
  if (!_disposed) emit progress(SyncProgress{});
}

bool SyncService::hasTimer() const { return _timer != nullptr; }

QCoro::Task<void> SyncService::startBackgroundSync(platform::Ref ref) {
  auto self = shared_from_this();
  syncLog(QStringLiteral("startBackgroundSync llamado"));
  if (_quitting) co_return;
  _isPaused = false;
  readCompany();
  co_await initInterval();
  if (!ref.read(isLoggedInProvider) || _ciadefault == QStringLiteral("000")) {
    syncLog(QStringLiteral("No se inicia: usuario no logueado o empresaId = 000"));
    co_return;
  }
  releaseInterruptedOrders();
  syncLog(QStringLiteral("Ejecutando sincronización inicial"));
  syncAll(ref);  // launched, not awaited
  if (_timer) {
    syncLog(QStringLiteral("Timer ya estaba activo"));
    co_return;
  }
  syncLog(QStringLiteral("Creando timer con intervalo: %1 s").arg(_syncInterval.count()));
  _timerRef.emplace(ref);
  _timer = new QTimer(this);
  _timer->setTimerType(Qt::PreciseTimer);
  _timer->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(_syncInterval));
  connect(_timer, &QTimer::timeout, this, &SyncService::onTick);
  _timer->start();
  syncLog(QStringLiteral("timer creado: QTimer(intervalo %1 s, activo)").arg(_syncInterval.count()));
}

QCoro::Task<void> SyncService::initInterval() {
  readCompany();
  try {
    const int minutes = db::SyncSchedule::readIntervalMinutes(*_db, _ciadefault);
    _syncInterval = std::chrono::minutes(minutes);
    syncLog(QStringLiteral("Intervalo de sincronización configurado en %1 minutos (fuente: parametros.intervalo_sync)")
                .arg(minutes));
  } catch (...) {
    syncLog(QStringLiteral("initInterval error: ") + failureWithTrace(std::current_exception()));
    _syncInterval = std::chrono::minutes(kDefaultIntervalMinutes);
  }
  co_return;
}

void SyncService::releaseInterruptedOrders() {
  // An order left "E" by a send that the process did not finish would never be
  // picked again. An order that a send of this run holds ("Enviar" on the
  // order area's dashboard, awaiting its answer) stays as it is.
  try {
    const int released = _store->releaseSendingOrders(_ciadefault);
    if (released > 0) {
      syncLog(QStringLiteral("%1 órdenes en estado E de un envío interrumpido vuelven a P").arg(released));
    }
  } catch (...) {
    syncLog(QStringLiteral("No se pudieron liberar las órdenes en estado E: ") + failureText(std::current_exception()));
  }
}

void SyncService::storeKeptAnswers() {
  try {
    const int stored = _store->storeKeptAnswers();
    if (stored > 0) syncLog(QStringLiteral("%1 registros aceptados por el servidor guardados con su estado").arg(stored));
  } catch (...) {
    syncLog(QStringLiteral("Los registros aceptados por el servidor aún no se pueden guardar: ") +
            failureText(std::current_exception()));
  }
}

void SyncService::onTick() {
  syncLog(QStringLiteral("Timer disparado, verificando login"));
  try {
    if (!_timerRef) return;
    if (_timerRef->read(isLoggedInProvider)) {
      syncLog(QStringLiteral("Ejecutando sincronización periódica"));
      syncAll(*_timerRef);
    } else {
      syncLog(QStringLiteral("Ignorado: usuario no logueado"));
    }
  } catch (...) {
    syncLog(QStringLiteral("Excepción en Timer callback: ") + failureWithTrace(std::current_exception()));
  }
}

void SyncService::pause() {
  syncLog(QStringLiteral("Pausando sincronización"));
  _isPaused = true;
  addProgress();
}

void SyncService::resume() {
  syncLog(QStringLiteral("Reanudando sincronización"));
  if (_isPaused && !_quitting) {
    _isPaused = false;
    addProgress();
  }
}

void SyncService::stopBackgroundSync() {
  syncLog(QStringLiteral("stopBackgroundSync llamado"));
  if (_timer) {
    _timer->stop();
    _timer->deleteLater();
    _timer = nullptr;
  }
  _timerRef.reset();
  syncLog(QStringLiteral("Timer detenido"));
}

void SyncService::stopForQuit() {
  if (_quitting) return;
  _quitting = true;
  _isPaused = true;
  stopBackgroundSync();
  if (_running) {
    syncLog(QStringLiteral("El programa se cierra: el ciclo no envía nada más"));
    _running->stop();
  }
}

void SyncService::dispose() {
  syncLog(QStringLiteral("Liberando recursos y cancelando timer"));
  if (_timer) {
    _timer->stop();
    _timer->deleteLater();
    _timer = nullptr;
  }
  _timerRef.reset();
  _disposed = true;
  if (instanceSlot().get() == this) instanceSlot().reset();
}

bool SyncService::needsFullCatalogSync(const QString& company) {
  try {
    for (qint64 count : _store->catalogueCounts(company)) {
      if (count == 0) return true;
    }
    return false;
  } catch (...) {
    syncLog(QStringLiteral("_needsFullCatalogSync error: ") + failureText(std::current_exception()));
    return false;
  }
}

std::optional<QDateTime> SyncService::getLastSyncTime() {
  readCompany();
  return lastSyncTimeOf(_ciadefault);
}

void SyncService::setLastSyncTime(const QDateTime& time) {
  readCompany();
  setLastSyncTimeOf(_ciadefault, time);
}

std::optional<QDateTime> SyncService::lastSyncTimeOf(const QString& company) {
  syncLog(QStringLiteral("Buscando último tiempo de sincronización"));
  return db::SyncSchedule::readLastSync(*_db, company);  // logs an unreadable value itself
}

void SyncService::setLastSyncTimeOf(const QString& company, const QDateTime& time) {
  syncLog(QStringLiteral("Guardando tiempo de sincronización: ") + time.toString(Qt::ISODateWithMs));
  if (!db::SyncSchedule::recordSync(*_db, company, time)) {
    platform::logLine(QStringLiteral("[SYNC SERVICE][ERROR] No existe registro de parametros para empresa %1. "
                                     "Esto debe crearse en el login.")
                          .arg(company));
  }
}

QCoro::Task<void> SyncService::syncAll(platform::Ref ref) {
  auto self = shared_from_this();
  syncLog(QStringLiteral("Iniciando syncAll"));
  if (!ref.read(isLoggedInProvider) || _isPaused) co_return;
  if (_isSyncing) {
    // The running cycle belongs to a session or company that has gone: it
    // stops at its next check, and this one runs once it has ended.
    if (_running && !_running->holds()) _deferred.emplace(ref);
    co_return;
  }
  _isSyncing = true;
  _customersStored = false;
  _catalogueStored = false;
  const QDateTime cycleStamp = QDateTime::currentDateTime();
  // The cycle belongs to the session and company stored now: a company
  // switch or a new login stops it, and the next cycle is the new session's.
  readCompany();
  const CycleOwner owner = CycleOwner::ofSession();
  _running = &owner;
  storeKeptAnswers();  // also offline: the database needs no network
  try {
    if (owner.company() == QStringLiteral("000") || !hasToken()) {
      syncLog(QStringLiteral("Ciclo omitido: sin empresa seleccionada o sin sesión"));
    } else if (!platform::ServiceLocator::instance().find<ConnectivityService>().isConnected()) {
      syncLog(QStringLiteral("No hay conexión, sincronización abortada"));
      if (auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>()) {
        platform::Notice notice;
        notice.title = QStringLiteral("Offline Mode");
        notice.message = QStringLiteral("⚠️ No se puede sincronizar. Revisa tu conexión a internet.");
        notice.position = platform::Notice::Position::Top;
        notices->show(notice);
      }
    } else {
      co_await runCycle(ref, owner, cycleStamp);
    }
  } catch (...) {
    syncLog(QStringLiteral("ERROR: ") + failureWithTrace(std::current_exception()));
    addProgress();
  }
  syncLog(QStringLiteral("Finalizando ciclo de syncAll"));
  _running = nullptr;
  _isSyncing = false;
  SyncEvents::instance().announceCycleEnded(owner.company(), _customersStored, _catalogueStored);
  if (_deferred) {
    platform::Ref next = *_deferred;
    _deferred.reset();
    if (!_disposed) syncAll(next);  // launched, not awaited
  } else if (!owner.holds()) {
    // Stopped by a change of the session that nothing asked a cycle after
    // (a refused company switch puts the session back): it runs again as
    // soon as the session is its own again, not at the timer's next tick.
    _interrupted.emplace(Interrupted{ref, owner.user(), owner.company()});
    resumeInterrupted();
  }
}

void SyncService::resumeInterrupted() {
  if (_disposed || _quitting || !_interrupted || AuthStorage::userId().value_or(QString()) != _interrupted->user ||
      sessionCompany() != _interrupted->company) {
    return;
  }
  const platform::Ref ref = _interrupted->ref;
  _interrupted.reset();
  syncLog(QStringLiteral("La sesión volvió a la empresa %1: se repite el ciclo detenido").arg(sessionCompany()));
  syncAll(ref);  // launched, not awaited
}

QCoro::Task<void> SyncService::runCycle(platform::Ref& ref, const CycleOwner& owner, QDateTime cycleStamp) {
  const QString& company = owner.company();
  syncLog(QStringLiteral("Progreso: Iniciando sincronización..."));
  addProgress();
  std::optional<QDateTime> since = lastSyncTimeOf(company);
  const QDateTime now = QDateTime::currentDateTime();
  const bool future = since && *since > now.addSecs(kFutureToleranceSeconds);
  const bool empty = needsFullCatalogSync(company);
  if (future) {
    syncLog(QStringLiteral("updatedSync inválido/futuro: %1. Se forzará sync completa.")
                .arg(since->toString(Qt::ISODateWithMs)));
  }
  if (empty) syncLog(QStringLiteral("Catálogo local incompleto/vacío. Se forzará sync completa."));
  if (future || empty) since.reset();

  bool failed = false;
  bool stopped = false;
  try {
    failed = !co_await downloadCatalogue(ref, owner, since);

    const auto progressHook = [this] { addProgress(); };
    struct Step {
      const char* failureText;
      int which;
    };
    const Step steps[] = {{"Error enviando clientes pendientes: ", 0},
                          {"Error enviando órdenes pendientes: ", 1},
                          {"Error enviando ventas pendientes: ", 2}};
    for (const Step& step : steps) {
      std::exception_ptr failure;
      try {
        UploadContext context{*_store, *_httpClient, owner, progressHook};
        if (step.which == 0) {
          CustomerUpload upload(context);
          co_await upload.run();
        } else if (step.which == 1) {
          OrderUpload upload(context);
          co_await upload.run();
        } else {
          SaleUpload upload(context);
          co_await upload.run();
        }
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        syncLog(QString::fromUtf8(step.failureText) + failureWithTrace(failure));
        failed = true;
      }
    }
    // The stamp names what this session's company downloaded.
    owner.check();
  } catch (const CycleStopped&) {
    stopped = true;
  }

  if (stopped) {
    syncLog(QStringLiteral("Ciclo detenido: la sesión o la empresa cambió durante el ciclo de la empresa ") +
            company);
    syncLog(QStringLiteral("Sincronización INCOMPLETA, fecha NO actualizada"));
  } else if (!failed) {
    setLastSyncTimeOf(company, cycleStamp);
    syncLog(QStringLiteral("Sincronización COMPLETA y fecha actualizada"));
  } else {
    syncLog(QStringLiteral("Sincronización INCOMPLETA, fecha NO actualizada"));
  }
  addProgress();
}

QCoro::Task<bool> SyncService::downloadCatalogue(platform::Ref& ref, const CycleOwner& owner,
                                                 const std::optional<QDateTime>& since) {
  const QString& company = owner.company();
  CatalogueDownload download(*_httpClient, *_store, [this] { addProgress(); });
  download.setOwner(&owner);
  // The chunks of the customers and of the till's catalogue, as they are
  // committed (also those of a download that fails later: they stay stored).
  // The product images need no flag of their own: they are fetched for the
  // products this download stored.
  download.setChunkStored([self = weak_from_this()](const QString& endpoint, qint64 rows) {
    const std::shared_ptr<SyncService> service = self.lock();
    if (!service || rows <= 0) return;
    if (endpoint == QLatin1String("clientes")) service->_customersStored = true;
    if (showsInTill(endpoint)) service->_catalogueStored = true;
  });
  for (const QString& key : tablasASincronizar()) {
    std::exception_ptr failure;
    try {
      const TablaSyncConfig& config = obtenerConfigTabla(key);
      co_await download.syncTabla(since, config);
      if (key == QStringLiteral("Producto")) {
        // Read on the worker: after a full download every product of the company is looked at.
        auto selecting = _store->worker().run([company, since](db::AppDatabase& database) {
          return SyncStore(database).productsWithImages(company, since);
        });
        const std::optional<std::vector<db::Producto>> selected = co_await selecting;
        const std::vector<db::Producto> rows = selected.value_or(std::vector<db::Producto>());
        std::shared_ptr<ApiService> api = ref.read(apiServiceProvider);
        // Named, not temporaries of the awaited expression. Each image is
        // asked for under the cycle's user and company, as all its requests.
        std::function<QCoro::Task<std::optional<QByteArray>>(qint64)> fetchImage = [api, &owner](qint64 id) {
          return api->getImagen(QString::number(id), QStringLiteral("N"),
                                [&owner](RequestOptions& request) { owner.claim(request); });
        };
        std::function<qint64(const db::Producto&)> idOf = [](const db::Producto& p) {
          return static_cast<qint64>(p.archivoImagen);
        };
        std::function<QString(const db::Producto&)> companyOf = [](const db::Producto& p) { return p.empresaId; };
        co_await download.syncImagenesDeTabla<db::Producto>(rows, fetchImage, idOf, companyOf);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) continue;
    if (failureIs<CycleStopped>(failure)) std::rethrow_exception(failure);
    const std::optional<int> status = httpFailureStatus(failure);
    if (status == 404 && key == QStringLiteral("Periodo")) {
      syncLog(QStringLiteral("Tabla opcional %1 no disponible (404). Se continúa con la siguiente.").arg(key));
      addProgress();
      continue;
    }
    if (isHttpFailure(failure)) {
      syncLog(QStringLiteral("Error HTTP en %1: %2").arg(key, failureText(failure)));
    } else {
      syncLog(QStringLiteral("Error en %1: %2").arg(key, failureWithTrace(failure)));
      tellNotStored(failure);
    }
    addProgress();
    co_return false;
  }
  co_return true;
}

}  // namespace backend
