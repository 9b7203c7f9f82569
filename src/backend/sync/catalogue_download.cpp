#include "backend/sync/catalogue_download.h"

#include "backend/http_client.h"
#include "backend/http_client_provider.h"
#include "backend/sync/date_text.h"
#include "backend/sync/format_exception.h"
#include "backend/sync/sync_log.h"
#include "backend/sync/sync_store.h"
#include "platform/log.h"

#include <QSet>

#include <stdexcept>

namespace backend {
namespace {

// The longest part of a downloaded body that goes to the log.
constexpr int kLoggedBodyPrefix = 200;

// The answer as a JSON object. The body is parsed here, not by the client, so
// that a record nested too deeply is skipped on its own (see the entities'
// store) rather than failing the whole entity; parsing does not recurse, and
// nothing here copies or prints the body as a whole.
Json answerObject(const Response& response, const QString& endpoint) {
  Json body;
  if (isJsonContentType(response.headers.value(QStringLiteral("Content-Type")).value_or(QString()))) {
    body = Json::parse(response.bytes.constData(), response.bytes.constData() + response.bytes.size(), nullptr, false);
  }
  if (!body.is_object()) throw FormatException(QStringLiteral("La respuesta de %1 no es un objeto JSON").arg(endpoint));
  return body;
}

}  // namespace

bool isLargeEndpoint(const QString& endpoint) {
  static const QSet<QString> large{QStringLiteral("productos"),   QStringLiteral("clientes"),
                                   QStringLiteral("existencias"), QStringLiteral("precios"),
                                   QStringLiteral("precios2"),    QStringLiteral("ingredientes")};
  return large.contains(endpoint.toLower());
}

QCoro::Task<void> CatalogueDownload::syncTabla(const std::optional<QDateTime>& since, const TablaSyncConfig& config) {
  const QString& endpoint = config.endpoint;
  const std::optional<QString> stamp = since ? std::optional<QString>(syncStampText(*since)) : std::nullopt;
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

  const Response response = co_await _http.fetch(std::move(request));
  // The body can hold customers' personal data: only its size and a short prefix are logged.
  syncLog(QStringLiteral("Status %1: %2, Data: %3 bytes, %4")
              .arg(endpoint)
              .arg(response.statusCode)
              .arg(response.bytes.size())
              .arg(QString::fromUtf8(response.bytes.left(kLoggedBodyPrefix))));
  if (response.statusCode != 200) {
    syncLog(QStringLiteral("Error status en %1: %2").arg(endpoint).arg(response.statusCode));
    throw std::runtime_error(QStringLiteral("Status %1 en %2").arg(response.statusCode).arg(endpoint).toStdString());
  }
  const Json body = answerObject(response, endpoint);
  static const Json kNoRecords = Json::array();
  const Json* records = &kNoRecords;
  if (auto it = body.find("registros"); it != body.end() && !it->is_null()) {
    if (!it->is_array()) throw FormatException(QStringLiteral("\"registros\" de %1 no es una lista").arg(endpoint));
    records = &*it;
  }
  const RecordsOutcome outcome = config.store(_store.database(), *records, endpoint);
  if (!outcome.errors.isEmpty()) {
    platform::logLine(QStringLiteral("[SYNC SERVICE][RESUMEN] %1 errores al insertar/actualizar en %2.\nDetalle de errores:\n%3")
                          .arg(outcome.errors.size())
                          .arg(endpoint, outcome.errors.join(u'\n')));
  }
  _progress();
}

QCoro::Task<void> CatalogueDownload::storeImage(
    qint64 id, const QString& company, std::function<QCoro::Task<std::optional<QByteArray>>(qint64)>& download) {
  std::exception_ptr failure;
  try {
    const std::optional<QByteArray> bytes = co_await download(id);
    if (!bytes) co_return;
    _store.storeImage(company, QString::number(id), *bytes);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (isHttpFailure(failure)) {
      syncLog(QStringLiteral("Imagen %1: %2").arg(id).arg(failureText(failure)));
    } else {
      syncLog(QStringLiteral("Error descargando y guardando imagen para %1: %2").arg(id).arg(failureText(failure)));
    }
    std::rethrow_exception(failure);
  }
}

}  // namespace backend
