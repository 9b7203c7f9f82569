#pragma once

// Download of the catalogue and master data: the 17 entities in their order,
// each fetched from "/CatalogosService/<endpoint>" and stored as it arrives
// on the synchronisation's worker (EntityStore), and the product images.
#include "backend/json_text.h"
#include "backend/sync/entity_store.h"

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
struct TableSpec;
}

namespace backend {

class CycleOwner;
class HttpClient;
class SyncStore;

// The download setting of one entity.
struct TablaSyncConfig {
  QString key;       // "Producto"
  QString endpoint;  // "productos"
  QString table;     // SQL name of the table
  // The table each record becomes a row of (fromJson, then toCompanion),
  // and the keys a record may carry under another name.
  const db::TableSpec* declaration = nullptr;
  std::vector<KeyAlias> aliases;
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

  // Downloads and stores one entity; `since` none is a full download. The
  // answer is read and gathered on the worker as it arrives; once it is whole,
  // its rows are written there in chunks. Throws on failure, and then the
  // entity's table is as it was.
  QCoro::Task<void> syncTabla(const std::optional<QDateTime>& since, const TablaSyncConfig& config);

  // The session and company of the cycle: each request goes out under them,
  // and once they no longer hold nothing more is fetched or stored
  // (CycleStopped is thrown). Without one, requests take the session's.
  void setOwner(const CycleOwner* owner) { _owner = owner; }

  // Called on this thread after each chunk of an entity's rows is committed.
  void setChunkStored(std::function<void(const QString& endpoint, qint64 rows)> hook) { _chunkStored = std::move(hook); }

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
  std::function<void(const QString& endpoint, qint64 rows)> _chunkStored;
  const CycleOwner* _owner = nullptr;
};

template <class Row>
QCoro::Task<void> CatalogueDownload::syncImagenesDeTabla(
    const std::vector<Row>& rows, std::function<QCoro::Task<std::optional<QByteArray>>(qint64)> download,
    std::function<qint64(const Row&)> idOf, std::function<QString(const Row&)> companyOf) {
  for (const Row& row : rows) co_await storeImage(idOf(row), companyOf(row), download);
}

}  // namespace backend
