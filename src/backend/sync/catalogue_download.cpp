#include "backend/sync/catalogue_download.h"

#include "backend/http_client.h"
#include "backend/http_client_provider.h"
#include "backend/sync/cycle_owner.h"
#include "backend/sync/date_text.h"
#include "backend/sync/format_exception.h"
#include "backend/sync/worker_backlog.h"
#include "backend/sync/sync_log.h"
#include "backend/sync/sync_store.h"
#include "db/database_worker.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QSet>

#include <qcorofuture.h>

#include <chrono>
#include <stdexcept>

namespace backend {
namespace {

// The longest part of a downloaded body that goes to the log.
constexpr int kLoggedBodyPrefix = 200;

}  // namespace

bool isLargeEndpoint(const QString& endpoint) {
  static const QSet<QString> large{QStringLiteral("productos"),   QStringLiteral("clientes"),
                                   QStringLiteral("existencias"), QStringLiteral("precios"),
                                   QStringLiteral("precios2"),    QStringLiteral("ingredientes")};
  return large.contains(endpoint.toLower());
}

namespace {

// The body of one entity's answer on its way to the worker: each piece the
// HTTP client hands over is read and gathered there, in order, with at most
// WorkerBacklog::kMaxWaiting waiting; a repeated request starts over. Lives on
// the UI thread; the gathering state lives on the worker and goes with the
// last job that holds it. An answer the worker refuses (malformed, a record
// too long) is read no further: the worker stops the request (`stopToken`).
class EntityBody : public BodySink {
 public:
  using ChunkStored = std::function<void(qint64)>;

  EntityBody(db::DatabaseWorker& worker, const TablaSyncConfig& config, ChunkStored chunkStored)
      : _worker(worker), _config(config), _chunkStored(std::make_shared<ChunkStored>(std::move(chunkStored))) {}

  void begin(const QString& contentType) override {
    _json = contentType.contains(QStringLiteral("json"), Qt::CaseInsensitive);
    _size = 0;
    _prefix.clear();
    _worker.run([state = _state](db::AppDatabase&) {
      state->store.reset();
      state->failure = nullptr;
      return true;
    });
  }

  void write(const QByteArray& bytes) override {
    _size += bytes.size();
    if (_prefix.size() < kLoggedBodyPrefix) _prefix += bytes.left(kLoggedBodyPrefix - _prefix.size());
    if (!_json) return;
    _worker.run([state = _state, config = &_config, bytes, place = _backlog.take(),
                 stop = std::weak_ptr<CancelToken>(_stop)](db::AppDatabase& database) {
      if (state->failure) return false;
      try {
        if (!state->store) {
          state->store = std::make_unique<EntityStore>(database, *config->declaration, config->aliases, config->endpoint);
        }
        state->store->feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
      } catch (...) {
        state->failure = std::current_exception();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [stop] {
              if (const std::shared_ptr<CancelToken> token = stop.lock()) token->cancel();
            },
            Qt::QueuedConnection);
      }
      return true;
    });
  }

  // The pieces wait for the worker a few at a time (WorkerBacklog); past
  // those, the client reads no more until the worker catches up.
  bool ready() const override { return !_backlog.full(); }
  void whenReady(std::function<void()> resume) override { _backlog.whenReady(std::move(resume)); }

  // Checks that the answer is whole and writes its rows.
  QFuture<std::optional<RecordsOutcome>> finish() {
    return _worker.run([state = _state, config = &_config, notify = _chunkStored](db::AppDatabase& database) {
      if (state->failure) std::rethrow_exception(state->failure);
      if (!state->store) {
        state->store = std::make_unique<EntityStore>(database, *config->declaration, config->aliases, config->endpoint);
      }
      const auto chunkStored = [notify](qint64 rows) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [notify, rows] { (*notify)(rows); },
                                  Qt::QueuedConnection);
      };
      RecordsOutcome outcome = state->store->finish(chunkStored);
      state->store.reset();
      return outcome;
    });
  }

  // Forgets what was gathered.
  void abandon() {
    _worker.run([state = _state](db::AppDatabase&) {
      state->store.reset();
      return true;
    });
  }

  // Cancelled once the worker has refused the answer.
  const std::shared_ptr<CancelToken>& stopToken() const { return _stop; }
  bool isJson() const { return _json; }
  qint64 size() const { return _size; }
  const QByteArray& prefix() const { return _prefix; }

 private:
  struct State {
    std::unique_ptr<EntityStore> store;  // made and used on the worker only
    std::exception_ptr failure;
  };
  db::DatabaseWorker& _worker;
  const TablaSyncConfig& _config;
  std::shared_ptr<ChunkStored> _chunkStored;
  std::shared_ptr<State> _state = std::make_shared<State>();
  std::shared_ptr<CancelToken> _stop = std::make_shared<CancelToken>();
  WorkerBacklog _backlog;
  bool _json = false;
  qint64 _size = 0;
  QByteArray _prefix;
};

}  // namespace

QCoro::Task<void> CatalogueDownload::syncTabla(const std::optional<QDateTime>& since, const TablaSyncConfig& config) {
  const QString& endpoint = config.endpoint;
  const std::optional<QString> stamp = since ? std::optional<QString>(syncStampText(*since)) : std::nullopt;
  // Nothing is asked for once the cycle's session and company no longer hold.
  if (_owner) _owner->check();
  syncLog(QStringLiteral("Request %1 con parámetro: %2").arg(endpoint, stamp.value_or(QStringLiteral("null"))));

  RequestOptions request;
  request.method = QStringLiteral("GET");
  request.path = QStringLiteral("/CatalogosService/") + endpoint;
  request.responseType = ResponseType::Bytes;
  if (stamp) request.query.emplace_back(QStringLiteral("time_stamp"), *stamp);
  // The long time-outs go on this request alone (and on its repeats); the
  // shared client keeps its own.
  const bool large = isLargeEndpoint(endpoint);
  if (large) {
    request.connectTimeout = kLargeDownloadTimeout;
    request.sendTimeout = kLargeDownloadTimeout;
    request.receiveTimeout = kLargeDownloadTimeout;
    syncLog(QStringLiteral("Timeouts aumentados para ") + endpoint);
  }
  struct RestoreLog {
    bool raised;
    const QString& endpoint;
    ~RestoreLog() {
      if (raised) syncLog(QStringLiteral("Timeouts restaurados después de ") + endpoint);
    }
  } restoreLog{large, endpoint};

  auto hook = _chunkStored;
  auto body = std::make_shared<EntityBody>(_store.worker(), config, [hook, endpoint](qint64 rows) {
    if (hook) hook(endpoint, rows);
  });
  request.bodySink = body;
  request.cancelToken = body->stopToken();
  // Sent under the cycle's session and company, and cancelled with it.
  if (_owner) _owner->claim(request);
  // Whatever ends the entity early, what was gathered for it is dropped.
  struct Abandon {
    std::shared_ptr<EntityBody> body;
    bool finished = false;
    ~Abandon() {
      if (!finished) body->abandon();
    }
  } abandon{body};

  std::optional<Response> answered;
  try {
    answered = co_await _http.fetch(std::move(request));
  } catch (const HttpFailure& failure) {
    // A stop of the cycle cancelled it.
    if (_owner) _owner->check();
    if (failure.kind() != FailureKind::Cancel || !body->stopToken()->isCancelled()) throw;
  }
  if (!answered) {
    // The worker refused the answer and stopped the request: its reason is the entity's failure.
    auto refused = body->finish();
    co_await refused;
    throw std::runtime_error("the synchronisation's worker stopped");
  }
  const Response& response = *answered;
  const qint64 received = response.hasBody() ? response.bytes.size() : body->size();
  const QByteArray shown = response.hasBody() ? response.bytes.left(kLoggedBodyPrefix) : body->prefix();
  // The body can hold customers' personal data: only its size and a short prefix are logged.
  syncLog(QStringLiteral("Status %1: %2, Data: %3 bytes, %4")
              .arg(endpoint)
              .arg(response.statusCode)
              .arg(received)
              .arg(QString::fromUtf8(shown)));
  if (response.statusCode != 200) {
    syncLog(QStringLiteral("Error status en %1: %2").arg(endpoint).arg(response.statusCode));
    throw std::runtime_error(QStringLiteral("Status %1 en %2").arg(response.statusCode).arg(endpoint).toStdString());
  }
  if (!body->isJson()) throw FormatException(QStringLiteral("La respuesta de %1 no es un objeto JSON").arg(endpoint));
  // The rows go in only while the answer's session and company hold.
  if (_owner) _owner->check();
  auto finishing = body->finish();
  const std::optional<RecordsOutcome> outcome = co_await finishing;
  abandon.finished = true;
  if (!outcome) throw std::runtime_error("the synchronisation's worker stopped");
  for (const QString& error : outcome->errors) {
    platform::logLine(QStringLiteral("[SYNC SERVICE][ERROR] Fallo insertando en %1: %2").arg(endpoint, error));
  }
  if (!outcome->errors.isEmpty()) {
    platform::logLine(QStringLiteral("[SYNC SERVICE][RESUMEN] %1 errores al insertar/actualizar en %2.\nDetalle de errores:\n%3")
                          .arg(outcome->errors.size())
                          .arg(endpoint, outcome->errors.join(u'\n')));
  }
  _progress();
}

QCoro::Task<void> CatalogueDownload::storeImage(
    qint64 id, const QString& company, std::function<QCoro::Task<std::optional<QByteArray>>(qint64)>& download) {
  std::exception_ptr failure;
  try {
    if (_owner) _owner->check();
    const std::optional<QByteArray> bytes = co_await download(id);
    if (!bytes) co_return;
    // Stored only while the cycle's session and company hold.
    if (_owner) _owner->check();
    _store.storeImage(company, QString::number(id), *bytes);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  if (isHttpFailure(failure)) {
    syncLog(QStringLiteral("Imagen %1: %2").arg(id).arg(failureText(failure)));
  } else if (!failureIs<CycleStopped>(failure)) {
    syncLog(QStringLiteral("Error descargando y guardando imagen para %1: %2").arg(id).arg(failureText(failure)));
  }
  std::rethrow_exception(failure);
}

}  // namespace backend
