// Catalogue records: a list of records for one of the 17 downloaded tables
// (the first byte picks it and the size of the pieces the answer arrives in),
// stored the way the synchronisation stores them: the answer streamed, each
// record read and checked, staged and written into an in-memory database;
// bad records are skipped.
#include "fuzz_input.h"

#include "backend/sync/catalogue_download.h"
#include "backend/sync/entity_store.h"
#include "backend/sync/format_exception.h"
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
  const std::uint8_t pick = input.pick();
  const backend::TablaSyncConfig& config = backend::obtenerConfigTabla(keys.at(pick % keys.size()));
  // The bytes stand as the answer's "registros" list, fed in pieces as an
  // answer arrives; not JSON fails the entity, a bad record is skipped.
  const std::string_view text = input.rest().bytes();
  const std::string body = "{\"registros\":" + std::string(text) + "}";
  const size_t piece = 1 + pick / 4;
  try {
    backend::EntityStore store(*database, *config.declaration, config.aliases, config.endpoint);
    for (size_t at = 0; at < body.size(); at += piece) store.feed(std::string_view(body).substr(at, piece));
    const backend::RecordsOutcome outcome = store.finish();
    // Every record is either stored or skipped with its reason.
    const fuzz::Json records = fuzz::Json::parse(text.begin(), text.end(), nullptr, false);
    if (records.is_array() && outcome.stored + outcome.errors.size() != qsizetype(records.size())) __builtin_trap();
  } catch (const backend::FormatException&) {
    // Not a catalogue answer: the cycle reports the entity as failed.
  } catch (const db::DbError&) {
    // A write that SQLite refuses fails the entity; the cycle reports it.
  }
  // The next input starts from an empty table (names come from the declarations).
  database->rawExecute(QStringLiteral("DELETE FROM \"%1\"").arg(config.table));
  return 0;
}
