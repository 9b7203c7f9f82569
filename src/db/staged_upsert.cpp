/*
 * Gathers rows in a temporary table and then upserts them into the real table in short
 * transactions. One prepared insert serves each add, and _count tracks the gathered rows so that
 * apply and discard can return at once when there are none. While applying, the time each
 * statement took sets the size of the next, and a waiting foreground writer ends the transaction
 * early. The stage's name depends only on the table, so two objects for the same table on one
 * connection would share their rows.
 */
#include "db/staged_upsert.h"

#include "db/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace db {

namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string columnList(const TableSpec& table, const char* prefix = "") {
  std::string out;
  for (const ColumnSpec& c : table.columns) {
    if (!out.empty()) out += ", ";
    out += prefix + quoted(c.sqlNameUtf8);
  }
  return out;
}

// The first statement of a chunk writes this many rows; the next ones as
// many as the last took kStepTime for.
constexpr qint64 kFirstStepRows = 64;

// Scales the row count so that the next statement takes about kStepTime: 64 rows in 1 ms give 128
// for the 2 ms target. The floor of 1 ns avoids a division by zero. The result stays between 8 and
// chunkRows, so chunkRows must be at least 8.
qint64 nextStep(qint64 rows, std::chrono::steady_clock::duration took, int chunkRows) {
  const auto ns = std::max<qint64>(1, std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
  const qint64 target = std::chrono::duration_cast<std::chrono::nanoseconds>(StagedUpsert::kStepTime).count();
  return std::clamp<qint64>(rows * target / ns, 8, chunkRows);
}

}  // namespace

StagedUpsert::StagedUpsert(Database& database, const TableSpec& table)
    : _database(database), _table(table), _stage("temp." + quoted("vx_stage_" + table.sqlNameUtf8)) {
  for (const ColumnSpec& c : table.columns) {
    // The stage writes each column explicitly, so an absent value would be inserted as NULL and
    // the DEFAULT would never apply.
    if (c.nullable && c.hasDefault()) throw std::logic_error("staged upsert: nullable column with a DEFAULT: " + c.sqlNameUtf8);
  }
  TransactionScope scope(_database, TransactionScope::Writes::TemporaryOnly);
  // Untyped columns: the values stay as they were bound.
  _database.execute("CREATE TEMP TABLE IF NOT EXISTS " + quoted("vx_stage_" + table.sqlNameUtf8) + " (" +
                        columnList(table) + ")",
                    {});
  // The table may already exist on this connection with rows from an earlier object.
  _database.execute("DELETE FROM " + _stage, {});
  scope.commit();
  std::string marks;
  for (size_t i = 0; i < table.columns.size(); ++i) marks += i ? ", ?" : "?";
  // Compiled only now because the stage must exist before a statement can refer to it.
  _insert = _database.compile("INSERT INTO " + _stage + " (" + columnList(table) + ") VALUES (" + marks + ")");
}

StagedUpsert::~StagedUpsert() {
  sqlite3_finalize(_insert);
  try {
    discard();
  } catch (const DbError&) {
    // The connection is closing or failed: the temporary table goes with it.
  }
}

void StagedUpsert::gather(const std::function<void()>& block) {
  TransactionScope scope(_database, TransactionScope::Writes::TemporaryOnly);
  block();
  scope.commit();
}

void StagedUpsert::add(const StageValue* values) {
  for (size_t i = 0; i < _table.columns.size(); ++i) {
    const StageValue& v = values[i];
    // SQLite numbers its parameters from 1.
    const int at = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    switch (v.kind) {
      case StageValue::Kind::Null: rc = sqlite3_bind_null(_insert, at); break;
      case StageValue::Kind::Integer: rc = sqlite3_bind_int64(_insert, at, v.integer); break;
      case StageValue::Kind::Real: rc = sqlite3_bind_double(_insert, at, v.real); break;
      case StageValue::Kind::Text:
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so the caller's bytes must
        // live until the bindings are cleared below.
        rc = sqlite3_bind_text(_insert, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
        break;
      case StageValue::Kind::Bytes:
        rc = sqlite3_bind_blob(_insert, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
        break;
    }
    if (rc != SQLITE_OK) _database.fail(sqlite3_sql(_insert), rc);
  }
  const int rc = sqlite3_step(_insert);
  // Reset and clearing come before the error check, so a failed row leaves the statement reusable
  // and without pointers into the caller's memory.
  sqlite3_reset(_insert);
  sqlite3_clear_bindings(_insert);
  if (rc != SQLITE_DONE) _database.fail(sqlite3_sql(_insert), rc);
  ++_count;
}

void StagedUpsert::apply(int chunkRows, const std::function<void(qint64)>& afterChunk) {
  if (_count == 0) return;
  std::string key;
  for (int k : _table.primaryKey) {
    if (!key.empty()) key += ", ";
    key += quoted(_table.columns[static_cast<size_t>(k)].sqlNameUtf8);
  }
  std::string sets;
  for (const ColumnSpec& c : _table.columns) {
    if (!sets.empty()) sets += ", ";
    const std::string name = quoted(c.sqlNameUtf8);
    // In the update, "excluded" is the incoming row and the table's name the stored one: an
    // incoming NULL over a stored 5 keeps 5, an incoming 7 replaces it.
    sets += name + " = " +
            (c.nullable ? "COALESCE(excluded." + name + ", " + quoted(_table.sqlNameUtf8) + "." + name + ")"
                        : "excluded." + name);
  }
  // "WHERE" keeps the parser from reading ON CONFLICT as a join constraint.
  const std::string sql = "INSERT INTO main." + quoted(_table.sqlNameUtf8) + " (" + columnList(_table) + ") SELECT " +
                          columnList(_table) + " FROM " + _stage +
                          " WHERE rowid BETWEEN ? AND ? ORDER BY rowid ON CONFLICT (" + key + ") DO UPDATE SET " + sets;
  const auto first = _database.query("SELECT MIN(rowid) AS lo, MAX(rowid) AS hi FROM " + _stage, {});
  // MIN and MAX are NULL on an empty table, which readInteger would refuse; the _count check above
  // rules that out.
  const qint64 lo = readInteger(first.front().values()[0]);
  const qint64 hi = readInteger(first.front().values()[1]);
  qint64 stored = 0;
  qint64 step = kFirstStepRows;
  for (qint64 from = lo; from <= hi;) {
    // With rows 1 to 1000 and chunkRows 500, the first chunk may reach row 500 and its first
    // statement writes rows 1 to 64.
    const qint64 chunkEnd = std::min(hi, from + chunkRows - 1);
    TransactionScope scope(_database);
    do {
      const qint64 to = std::min(chunkEnd, from + step - 1);
      const auto started = std::chrono::steady_clock::now();
      _database.execute(sql, {SqlValue(from), SqlValue(to)});
      step = nextStep(to - from + 1, std::chrono::steady_clock::now() - started, chunkRows);
      // Moves past the rows just written, so a chunk that ends early resumes there in the next
      // transaction.
      from = to + 1;
      // A writer of the UI thread waits: the chunk ends here.
    } while (from <= chunkEnd && !_database.foregroundWriterWaiting());
    scope.commit();
    // Rowids in the stage run without gaps, so the distance from lo is the number of rows written.
    stored = from - lo;
    if (afterChunk) afterChunk(stored);
  }
  // The log the chunks filled is checkpointed here, not by a commit of the
  // UI thread's after them.
  _database.checkpointLog();
  discard();
}

void StagedUpsert::discard() {
  if (_count == 0) return;
  TransactionScope scope(_database, TransactionScope::Writes::TemporaryOnly);
  _database.execute("DELETE FROM " + _stage, {});
  scope.commit();
  // Cleared only after the commit, so a failed delete leaves the count set and a later discard
  // tries again.
  _count = 0;
}

}  // namespace db
