// Catalogue records: a list of records for one of the 17 downloaded tables
// (the first byte picks it and the size of the pieces the answer arrives in),
// stored the way the synchronisation stores them: the answer streamed, each
// record read and checked, staged and written into an in-memory database;
// bad records are skipped. Whenever the row reader (the answer parsed whole,
// each record through its row's fromJson and toCompanion) can read the
// answer, both must agree record by record: the same records stored, the
// same refused, and the same rows in the table.
#include "fuzz_input.h"

#include "backend/sync/catalogue_download.h"
#include "backend/sync/entity_store.h"
#include "backend/sync/format_exception.h"
#include "db/app_database.h"

#include <optional>

namespace {

db::AppDatabase* database = nullptr;
db::AppDatabase* reference = nullptr;

// One record through the row reader of `decl`'s table into `into`.
void storeAsRowReader(db::AppDatabase& into, const db::TableSpec& decl, const fuzz::Json& record) {
#define VX_F_STORE(Decl, accessor)                                                             \
  if (&decl == &db::Decl##Columns::decl()) {                                                   \
    into.upsert(into.accessor(), db::Decl##Companion::Row::fromJson(record).toCompanion()); \
    return;                                                                                    \
  }
  VX_ALL_TABLES(VX_F_STORE)
#undef VX_F_STORE
}

// How many records the row reader stores and refuses; none when it cannot
// read the answer at all (not JSON, nested too deeply, "registros" no list).
struct Counts {
  qsizetype stored = 0;
  qsizetype refused = 0;
};
std::optional<Counts> rowReader(const std::string& body, const backend::TablaSyncConfig& config) {
  const fuzz::Json answer = platform::parseJson(body);
  if (!answer.is_object()) return std::nullopt;
  const auto records = answer.find("registros");
  if (records == answer.end() || records->is_null()) return Counts{};
  if (!records->is_array()) return std::nullopt;
  Counts counts;
  for (fuzz::Json record : *records) {
    try {
      if (!record.is_object()) throw std::invalid_argument("no object");
      for (const backend::KeyAlias& alias : config.aliases) {
        if (!record.contains(alias.key) && record.contains(alias.from)) record[alias.key] = record[alias.from];
      }
      storeAsRowReader(*reference, *config.declaration, record);
      ++counts.stored;
    } catch (const std::exception&) {
      ++counts.refused;
    }
  }
  return counts;
}

// The table's rows in key order.
std::vector<std::vector<db::SqlValue>> rowsOf(db::AppDatabase& from, const db::TableSpec& decl) {
  QString order;
  for (const int k : decl.primaryKey) {
    order += (order.isEmpty() ? "" : ", ") + QStringLiteral("\"%1\"").arg(QString::fromStdString(decl.columns[size_t(k)].sqlNameUtf8));
  }
  std::vector<std::vector<db::SqlValue>> rows;
  for (const db::ResultRow& row :
       from.rawSelect(QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(QString::fromStdString(decl.sqlNameUtf8), order))) {
    rows.push_back(row.values());
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  database = new db::AppDatabase(db::Connection::memory());
  reference = new db::AppDatabase(db::Connection::memory());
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
  std::optional<Counts> expected = rowReader(body, config);
  try {
    backend::EntityStore store(*database, *config.declaration, config.aliases, config.endpoint);
    for (size_t at = 0; at < body.size(); at += piece) store.feed(std::string_view(body).substr(at, piece));
    const backend::RecordsOutcome outcome = store.finish();
    // A record the row reader stores is stored, one it refuses refused: a
    // refusal of a record it reads counts as a difference, not as a match.
    if (expected && (outcome.stored != expected->stored || outcome.errors.size() != expected->refused)) __builtin_trap();
  } catch (const backend::FormatException&) {
    // Not a catalogue answer: the cycle reports the entity as failed. The
    // row reader read it, so the two differ.
    if (expected) __builtin_trap();
  } catch (const db::DbError&) {
    // A write that SQLite refuses fails the entity; the cycle reports it.
    expected.reset();
  }
  if (expected && rowsOf(*database, *config.declaration) != rowsOf(*reference, *config.declaration)) __builtin_trap();
  // The next input starts from empty tables (names come from the declarations).
  for (db::AppDatabase* each : {database, reference}) each->rawExecute(QStringLiteral("DELETE FROM \"%1\"").arg(config.table));
  return 0;
}
