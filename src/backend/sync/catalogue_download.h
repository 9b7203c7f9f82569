#pragma once

// Download of the catalogue and master data: the 17 entities in their order,
// each fetched from "/CatalogosService/<endpoint>" and stored in one batch,
// and the product images.
#include "backend/json_text.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}

namespace backend {

class HttpClient;
class SyncStore;

// What storing one entity's records gave.
struct RecordsOutcome {
  int stored = 0;
  QStringList errors;  // one text per skipped record
};

// The download setting of one entity.
struct TablaSyncConfig {
  QString key;       // "Producto"
  QString endpoint;  // "productos"
  QString table;     // SQL name of the table
  // Turns each record into the table's companion (fromJson, then toCompanion)
  // and upserts them all in one batch; a record that fails is skipped and
  // its failure text kept.
  std::function<RecordsOutcome(db::AppDatabase&, const Json& records, const QString& endpoint)> store;
};

// The 17 entity keys in download order.
const QStringList& tablasASincronizar();
// The setting of an entity key; throws std::out_of_range for an unknown key.
const TablaSyncConfig& obtenerConfigTabla(const QString& key);
// True for the six large endpoints that get the long time-outs.
bool isLargeEndpoint(const QString& endpoint);

class CatalogueDownload {
 public:
  CatalogueDownload(HttpClient& http, SyncStore& store, std::function<void()> progress)
      : _http(http), _store(store), _progress(std::move(progress)) {}

  // Downloads and stores one entity; `since` none is a full download. Throws on failure.
  QCoro::Task<void> syncTabla(const std::optional<QDateTime>& since, const TablaSyncConfig& config);

  // Downloads and stores the image of each row in turn; a failure to store
  // one is raised.
  template <class Row>
  QCoro::Task<void> syncImagenesDeTabla(const std::vector<Row>& rows,
                                        std::function<QCoro::Task<std::optional<QByteArray>>(qint64)> download,
                                        std::function<qint64(const Row&)> idOf,
                                        std::function<QString(const Row&)> companyOf);

 private:
  QCoro::Task<void> storeImage(qint64 id, const QString& company,
                               std::function<QCoro::Task<std::optional<QByteArray>>(qint64)>& download);

  HttpClient& _http;
  SyncStore& _store;
  std::function<void()> _progress;
};

template <class Row>
QCoro::Task<void> CatalogueDownload::syncImagenesDeTabla(
    const std::vector<Row>& rows, std::function<QCoro::Task<std::optional<QByteArray>>(qint64)> download,
    std::function<qint64(const Row&)> idOf, std::function<QString(const Row&)> companyOf) {
  for (const Row& row : rows) co_await storeImage(idOf(row), companyOf(row), download);
}

}  // namespace backend
