#pragma once

#include "backend/sync/record_decoder.h"
#include "backend/sync/record_stream.h"
#include "db/staged_upsert.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>
#include <vector>

namespace db {
class Database;
}

namespace backend {

// What storing one entity's records gave.
struct RecordsOutcome {
  int stored = 0;
  QStringList errors;  // one text per skipped record
};

// One entity's answer read and stored as it arrives, on the worker of the
// synchronisation with the worker's own connection: each element of
// "registros" is read into its row's values and gathered (a record that does
// not read is skipped and its failure kept); once the whole answer is in,
// the rows are written in chunks. Until then the table is untouched, so an
// answer that breaks off leaves the catalogue as it was.
class EntityStore {
 public:
  static constexpr int kChunkRows = 4000;

  EntityStore(db::Database& database, const db::TableSpec& table, std::vector<KeyAlias> aliases, QString endpoint);

  // The next bytes of the answer. Throws FormatException when they are no
  // part of a catalogue answer.
  void feed(std::string_view bytes);
  // The answer ended: checks that it is whole, then writes the gathered rows,
  // `kChunkRows` per transaction, calling `afterChunk(rows written)` after each.
  RecordsOutcome finish(const std::function<void(qint64)>& afterChunk = {});

 private:
  void element(std::string_view text, int depth);

  QString _endpoint;
  RecordDecoder _decoder;
  db::StagedUpsert _stage;
  RecordStream _stream;
  RecordsOutcome _outcome;
};

// The failure text of a record that could not be stored, as the log shows it:
// the failure, its type, and the start of the record.
QString recordFailureText(std::exception_ptr failure, std::string_view record);

}  // namespace backend
