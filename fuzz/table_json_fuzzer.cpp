// Catalogue records: a list of records (or one record) for one of the 17
// downloaded tables (the first byte picks it) stored the way the
// synchronisation stores them:
// each record read by its row's JSON reader, checked, and upserted in one
// batch into an in-memory database; bad records are skipped.
#include "fuzz_input.h"

#include "backend/sync/catalogue_download.h"
#include "db/app_database.h"

namespace {

db::AppDatabase* database = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  database = new db::AppDatabase(db::Connection::memory());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Input input{data, size};
  const QStringList& keys = backend::tablasASincronizar();
  const backend::TablaSyncConfig& config = backend::obtenerConfigTabla(keys.at(input.pick() % keys.size()));
  // Parsed as the download parses an answer: not JSON fails the entity before
  // any record is read; the nesting of each record is checked by the store.
  const std::string_view text = input.rest().bytes();
  fuzz::Json records = fuzz::Json::parse(text.begin(), text.end(), nullptr, false);
  if (records.is_discarded()) return 0;
  if (!records.is_array()) {
    fuzz::Json list = fuzz::Json::array();
    list.push_back(std::move(records));  // moved, not copied: copying recurses
    records = std::move(list);
  }
  try {
    const backend::RecordsOutcome outcome = config.store(*database, records, config.endpoint);
    // Every record is either stored or skipped with its reason.
    if (outcome.stored + outcome.errors.size() != qsizetype(records.size())) __builtin_trap();
  } catch (const db::DbError&) {
    // A batch that SQLite refuses fails the entity; the cycle reports it.
  }
  // The next input starts from an empty table (names come from the declarations).
  database->rawExecute(QStringLiteral("DELETE FROM \"%1\"").arg(config.table));
  return 0;
}
