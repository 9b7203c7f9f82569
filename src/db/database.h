#pragma once

#include "db/condition.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/result_row.h"
#include "db/row_ops.h"
#include "db/table_def.h"
#include "db/write_gate.h"

#include <qcorotask.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Database;
template <class T>
class SelectStatement;

// What the before-open step is told about the opening.
struct OpeningDetails {
  std::optional<int> versionBefore;  // none for a file without schema
  int versionNow = 0;
  bool wasCreated() const { return !versionBefore.has_value(); }
  bool hadUpgrade() const { return versionBefore.has_value() && *versionBefore != versionNow; }
};

// Creates tables from their declarations during the schema steps.
class Migrator {
 public:
  explicit Migrator(Database& database) : _database(database) {}
  void createAll();
  void createTable(const TableDef& table);
  // The declared indexes of every table (a new file: its tables are empty).
  void createIndexes();

 private:
  Database& _database;
};

// The three schema steps run by the opening, in one transaction, and what
// runs once they are committed.
struct MigrationStrategy {
  std::function<void(Migrator&)> onCreate;
  std::function<void(Migrator&, int from, int to)> onUpgrade;
  std::function<void(const OpeningDetails&)> beforeOpen;
  // Runs after the schema steps, on the open database (its transactions are
  // its own): it must not fail, since the opening has already succeeded.
  std::function<void()> afterOpen;
};

// Statements collected by a batch, run as one unit when the block ends.
class Batch;

template <class T>
struct IsQCoroTask : std::false_type {};
template <class T>
struct IsQCoroTask<QCoro::Task<T>> : std::true_type {};

// A database object over one SQLite connection. All statements run
// synchronously on the calling (UI) thread. The connection is opened, and
// the schema steps run, by the first statement; a failure to open fails that
// statement and the next one tries again, while a failure in the schema steps
// fails every later statement with the same error (but another connection's
// lock, which the next statement tries again).
//
// Writing: a transaction passes the file's WriteGate and then takes SQLite's
// write lock when it begins, and leaves the gate when it ends; so does a
// write outside a transaction, for its one statement. The UI thread's
// connection writes in the foreground, a worker's (secondary) in the
// background (see WriteGate). A writer waits up to the connection's busy
// time-out for its turn at the gate ("database is locked" after it), and up
// to that time-out again for the lock of another process.
class Database {
 public:
  explicit Database(Connection connection);
  virtual ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const Connection& connection() const { return _connection; }
  // Where the data lives: the file's path, or for an in-memory database a
  // name of this object's; every connection to one file gives the same.
  QString place() const;

  // ---- Schema (given by the application's database class) ----
  virtual int schemaVersion() const = 0;
  // Every table object in creation order.
  virtual std::vector<const TableDef*> allSchemaEntities() = 0;
  std::vector<const TableDef*> allTables() { return allSchemaEntities(); }
  virtual MigrationStrategy migration() = 0;

  // ---- Reading ----
  template <class T>
  SelectStatement<T> select(const T& table);
  // A select text with "?" placeholders and its arguments. `readsFrom` names
  // the tables read; it has no effect.
  std::vector<ResultRow> rawSelect(const QString& sql, const std::vector<SqlValue>& args = {},
                                   const std::vector<const TableDef*>& readsFrom = {});
  // None for no row, the row for one; fails (StateError) for more.
  std::optional<ResultRow> rawSelectSingleOrNull(const QString& sql, const std::vector<SqlValue>& args = {},
                                                 const std::vector<const TableDef*>& readsFrom = {});
  // Exactly one row; fails (StateError) for none or more.
  ResultRow rawSelectSingle(const QString& sql, const std::vector<SqlValue>& args = {},
                            const std::vector<const TableDef*>& readsFrom = {});
  void rawExecute(const QString& sql, const std::vector<SqlValue>& args = {});

  // ---- Writing (companions only; each runs the integrity check first) ----
  // Inserts the present columns; yields the new row id. A key conflict fails.
  template <class T>
  qint64 insert(const T& table, const typename T::Companion& companion);
  // Inserts, or on a primary-key conflict sets the present columns of the stored row.
  template <class T>
  void upsert(const T& table, const typename T::Companion& companion);
  // Sets the present columns on every row matching `where`; yields the number
  // of rows changed. A companion with no present column runs no SQL and yields 0.
  template <class T>
  int update(const T& table, const Condition& where, const typename T::Companion& companion);
  template <class T>
  int deleteWhere(const T& table, const Condition& where);

  // Runs `block(Batch&)`; the statements it adds run in order inside one
  // transaction (a savepoint when a transaction is open): all take effect, or
  // none when the block or one of them fails, and that failure reaches the caller.
  template <class F>
  void batch(F&& block);
  // Runs `block()` as one transaction and yields its result; a failure rolls
  // back and reaches the caller. Nested calls use savepoints. The block runs
  // synchronously: it must not be a coroutine.
  template <class F>
  auto transaction(F&& block) -> std::invoke_result_t<F&>;
  bool inTransaction() const { return _transactionDepth > 0; }
  // What a transaction writes: the database file, or temporary tables only.
  enum class Writes { Database, TemporaryOnly };
  // True while the UI thread's connection waits for its turn to write to
  // this file: a background writer ends its transaction at its next step.
  bool foregroundWriterWaiting() const { return _gate->foregroundWaiting(); }
  // Checkpoints the write-ahead log now (PASSIVE, outside a transaction):
  // for a worker at the end of a run of writes, so that no later commit of
  // the UI thread finds the worker's log to checkpoint.
  void checkpointLog();

  // Opens the connection and runs the schema steps when not yet done (a
  // secondary connection only opens).
  void ensureOpen();
  // Makes the statement that runs now on this connection fail with SQLITE_INTERRUPT.
  // Safe from any thread; a no-op when no statement runs.
  void interrupt();
  bool isOpen() const { return _ready; }
  // The number of statements run so far (tests check that nothing ran).
  quint64 statementCount() const { return _statementCount; }

  // For a worker's long statement (an index made over a year of sales):
  // while on, the statement that runs is interrupted as soon as the UI
  // thread waits for its turn to write (it fails with SQLITE_INTERRUPT and
  // its transaction rolls back), and `gaveWay()` tells that this was why.
  void setGivingWay(bool on);
  bool gaveWay() const { return _gaveWay.load(std::memory_order_acquire); }

  // What a statement that ran reads: its text, the rows it gave, and the
  // virtual machine's steps it took (a measure of the rows it visited).
  struct StatementRun {
    const std::string& sql;
    int parameters;
    size_t rows;
    int steps;
  };
  using StatementObserver = void (*)(const StatementRun& run, void* context);
  // Tells `observer` of every statement run by any connection of the process,
  // on the connection's thread, until it is set to none. For tests and
  // benchmarks that check how the program's own statements read.
  static void observeStatements(StatementObserver observer, void* context);

 protected:
  // A write to the database file has been committed on this connection: the
  // outermost transaction that wrote it, or a statement run outside one.
  // Runs on the connection's thread; it must not raise.
  virtual void afterWrite() noexcept {}

 public:

  // ---- The layer's own plumbing ----
  enum class WriteKind { Insert, Upsert };
  // One insert or upsert: the present columns (mask) and their bound values.
  struct WriteRef {
    const TableDef* table;
    WriteKind kind;
    std::uint64_t mask;
    const SqlValue* values;
    size_t count;
  };
  qint64 runWrite(const WriteRef& write);
  std::vector<ResultRow> query(const std::string& sql, const std::vector<SqlValue>& args);
  int execute(const std::string& sql, const std::vector<SqlValue>& args);
  // Runs the integrity check of an insert; throws InvalidDataError on failure.
  template <class Companion>
  static void checkForInsert(const Companion& companion, std::uint64_t& mask, std::vector<SqlValue>& values,
                             SecondsMemo* memo = nullptr) {
    const size_t before = values.size();
    const IntegrityReport report = checkCompanion(companion, true, &mask, &values, memo);
    if (!report.isValid()) {
      values.resize(before);
      throw InvalidDataError(report.message(companion.toString()));
    }
  }

 private:
  friend class TransactionScope;
  friend class StagedUpsert;
  struct WriteKey {
    const TableSpec* decl;
    WriteKind kind;
    std::uint64_t mask;
    bool operator==(const WriteKey&) const = default;
  };
  struct WriteKeyHash {
    size_t operator()(const WriteKey& k) const {
      return std::hash<const void*>()(k.decl) ^ (std::hash<std::uint64_t>()(k.mask) * 31) ^ size_t(k.kind);
    }
  };

  void openHandle();
  void closeHandle();
  void useWriteAheadLog();
  void runSchemaSteps(const MigrationStrategy& strategy, int storedVersion);
  sqlite3_stmt* prepare(const std::string& sql);
  sqlite3_stmt* compile(const std::string& sql);
  sqlite3_stmt* writeStatement(const WriteRef& write);
  static void checkArgumentCount(sqlite3_stmt* stmt, size_t given);
  void bindAll(sqlite3_stmt* stmt, const SqlValue* args, size_t count);
  [[noreturn]] void fail(const std::string& sql, int rc);
  void begin(Writes writes);
  void commit();
  void rollback();
  // After the outermost transaction: the turn given back, the write-ahead
  // log checkpointed when due.
  void endTransaction(bool committed);
  // Gives the turn to write back; then a worker's connection flushes the log
  // when it wrote (`syncLog`), and the log is checkpointed when due.
  void leaveTurn(bool wrote);
  // Flushes the write-ahead log to disk (a worker's commits are not flushed
  // on their own, see Connection::secondary()).
  void syncLog();
  // A connection checkpoints the write-ahead log itself, after its turn,
  // once the log holds this many pages (SQLite's own default); the UI
  // thread's connection leaves a log a worker wrote to until it holds the
  // second figure.
  static constexpr int kCheckpointPages = 1000;
  static constexpr int kCheckpointPagesOfAnyWriter = 4 * kCheckpointPages;
  void checkpointWhenDue();
  // Tells the statement observer, when there is one, that `stmt` ran.
  static void observed(sqlite3_stmt* stmt, size_t rows);
  WriteGate::Priority priority() const;
  friend class WriteTurn;

  Connection _connection;
  std::shared_ptr<WriteGate> _gate;
  WriteGate::Ticket _gateTicket;  // under the gate's lock
  bool _holdsTurn = false;        // the open transaction passed the gate
  bool _temporaryOnly = false;    // the open transaction writes temporary tables only
  int _walPages = 0;              // pages in the log after this connection's last commit
  quint64 _backgroundTurns = 0;   // the gate's background turns at this connection's last checkpoint
  sqlite3* _db = nullptr;
  std::mutex _handleLock;  // guards _db against interrupt() from other threads while it opens or closes
  bool _ready = false;
  bool _opening = false;
  std::exception_ptr _schemaFailure;
  int _transactionDepth = 0;
  quint64 _statementCount = 0;
  std::atomic<bool> _gaveWay{false};
  std::unordered_map<std::string, sqlite3_stmt*> _statements;
  std::unordered_map<WriteKey, sqlite3_stmt*, WriteKeyHash> _writeStatements;
  std::vector<std::string> _textBuffers;  // UTF-8 of bound texts, one per parameter, reused
};

// Begins a transaction (or savepoint); rolls back unless committed. A
// transaction that writes only temporary tables of this connection
// (`TemporaryOnly`) begins DEFERRED and outside the gate: it takes no lock on
// the database file (its commit checks that it wrote nothing there).
class TransactionScope {
 public:
  using Writes = Database::Writes;
  explicit TransactionScope(Database& database, Writes writes = Writes::Database);
  ~TransactionScope();
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;
  void commit();

 private:
  Database& _database;
  bool _done = false;
};

// The statements of a batch. Each added write passes its integrity check at
// once (a failure reaches the code that adds it, and adds nothing) and then
// runs inside the batch's transaction; a failure of a statement is kept and
// reaches the caller of the batch when the block ends, which rolls all back.
class Batch {
 public:
  template <class T>
  void upsertAll(const T& table, const std::vector<typename T::Companion>& companions) {
    for (const auto& c : companions) add(table, c, Database::WriteKind::Upsert);
  }
  template <class T>
  void upsert(const T& table, const typename T::Companion& companion) {
    add(table, companion, Database::WriteKind::Upsert);
  }
  template <class T>
  void insert(const T& table, const typename T::Companion& companion) {
    add(table, companion, Database::WriteKind::Insert);
  }
  size_t size() const { return _count; }

 private:
  friend class Database;
  explicit Batch(Database& database) : _database(database) {}

  template <class T>
  void add(const T& table, const typename T::Companion& companion, Database::WriteKind kind) {
    _values.clear();
    std::uint64_t mask = 0;
    Database::checkForInsert(companion, mask, _values, &_memo);
    ++_count;
    if (_failure) return;
    try {
      _database.runWrite({&table, kind, mask, _values.data(), _values.size()});
    } catch (...) {
      _failure = std::current_exception();
    }
  }

  Database& _database;
  std::vector<SqlValue> _values;
  SecondsMemo _memo;
  size_t _count = 0;
  std::exception_ptr _failure;
};

// ---- Template definitions ----

template <class T>
qint64 Database::insert(const T& table, const typename T::Companion& companion) {
  std::uint64_t mask = 0;
  std::vector<SqlValue> values;
  checkForInsert(companion, mask, values);
  ensureOpen();
  return runWrite({&table, WriteKind::Insert, mask, values.data(), values.size()});
}

template <class T>
void Database::upsert(const T& table, const typename T::Companion& companion) {
  std::uint64_t mask = 0;
  std::vector<SqlValue> values;
  checkForInsert(companion, mask, values);
  ensureOpen();
  runWrite({&table, WriteKind::Upsert, mask, values.data(), values.size()});
}

template <class T>
int Database::update(const T& table, const Condition& where, const typename T::Companion& companion) {
  std::uint64_t mask = 0;
  std::vector<SqlValue> values;
  const IntegrityReport report = checkCompanion(companion, false, &mask, &values);
  if (!report.isValid()) throw InvalidDataError(report.message(companion.toString()));
  if (mask == 0) return 0;
  std::string sql = "UPDATE \"" + table.aliasedNameUtf8() + "\" SET ";
  bool first = true;
  for (size_t i = 0; i < table.decl().columns.size(); ++i) {
    if (!(mask & (std::uint64_t(1) << i))) continue;
    if (!first) sql += ", ";
    first = false;
    sql += "\"" + table.decl().columns[i].sqlNameUtf8 + "\" = ?";
  }
  sql += " WHERE " + where.sql();
  values.insert(values.end(), where.args().begin(), where.args().end());
  ensureOpen();
  return execute(sql, values);
}

template <class T>
int Database::deleteWhere(const T& table, const Condition& where) {
  ensureOpen();
  return execute("DELETE FROM \"" + table.aliasedNameUtf8() + "\" WHERE " + where.sql(), where.args());
}

template <class F>
void Database::batch(F&& block) {
  static_assert(!IsQCoroTask<std::invoke_result_t<F&, Batch&>>::value,
                "a batch block runs synchronously; never co_await inside it");
  TransactionScope scope(*this);
  Batch batch(*this);
  block(batch);
  if (batch._failure) std::rethrow_exception(batch._failure);
  scope.commit();
}

template <class F>
auto Database::transaction(F&& block) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  static_assert(!IsQCoroTask<R>::value, "a transaction block runs synchronously; never co_await inside it");
  TransactionScope scope(*this);
  if constexpr (std::is_void_v<R>) {
    block();
    scope.commit();
  } else {
    R result = block();
    scope.commit();
    return result;
  }
}

}  // namespace db

#include "db/select_statement.h"
