#include "db/database.h"

#include "platform/log.h"

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>

namespace db {

// ---- Connection ----

Connection Connection::memory() {
  static std::atomic<quint64> next{0};
  // The memdb VFS shares a database whose name starts with "/" among the
  // connections of this process.
  return Connection(QStringLiteral("file:/vx-memory-%1?vfs=memdb").arg(++next), true, false);
}

// ---- Migrator ----

void Migrator::createAll() {
  for (const TableDef* table : _database.allSchemaEntities()) createTable(*table);
}

void Migrator::createTable(const TableDef& table) { _database.execute(table.createStatement(), {}); }

void Migrator::createIndexes() {
  for (const TableDef* table : _database.allSchemaEntities()) {
    for (const IndexSpec& index : table->decl().indexes) _database.execute(table->decl().indexStatement(index), {});
  }
}

// ---- Statement observer ----

namespace {
struct Observer {
  Database::StatementObserver call = nullptr;
  void* context = nullptr;
};
std::atomic<const Observer*> statementObserver{nullptr};
}  // namespace

void Database::observeStatements(StatementObserver observer, void* context) {
  // Set while no statement runs (a test's start and end); the one set
  // before is kept alive, since another thread may still be reading it.
  static std::vector<std::unique_ptr<Observer>> kept;
  if (!observer) {
    statementObserver.store(nullptr, std::memory_order_release);
    return;
  }
  kept.push_back(std::make_unique<Observer>(Observer{observer, context}));
  statementObserver.store(kept.back().get(), std::memory_order_release);
}

void Database::observed(sqlite3_stmt* stmt, size_t rows) {
  const Observer* observer = statementObserver.load(std::memory_order_acquire);
  if (!observer) return;
  const std::string sql = sqlite3_sql(stmt);
  observer->call({sql, sqlite3_bind_parameter_count(stmt), rows, sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1)},
                 observer->context);
}

// ---- Database ----

Database::Database(Connection connection)
    : _connection(std::move(connection)), _gate(WriteGate::of(_connection.path(), _connection.inMemory())) {}

QString Database::place() const { return _connection.path(); }

WriteGate::Priority Database::priority() const {
  return _connection.isSecondary() ? WriteGate::Priority::Background : WriteGate::Priority::Foreground;
}

Database::~Database() {
  // Closing rolls back a transaction still open; its turn goes with it.
  if (_holdsTurn) _gate->leave();
  closeHandle();
}

void Database::closeHandle() {
  for (auto& [sql, stmt] : _statements) sqlite3_finalize(stmt);
  for (auto& [key, stmt] : _writeStatements) sqlite3_finalize(stmt);
  _statements.clear();
  _writeStatements.clear();
  std::lock_guard lock(_handleLock);
  if (_db) sqlite3_close_v2(_db);
  _db = nullptr;
  _ready = false;
}

void Database::interrupt() {
  {
    std::lock_guard lock(_handleLock);
    if (_db) sqlite3_interrupt(_db);
  }
  _gate->interrupt(_gateTicket);
}

void Database::setGivingWay(bool on) {
  ensureOpen();
  _gaveWay.store(false, std::memory_order_release);
  if (!on) {
    sqlite3_progress_handler(_db, 0, nullptr, nullptr);
    return;
  }
  // Every thousand steps of the virtual machine: tens of microseconds.
  sqlite3_progress_handler(
      _db, 1000,
      [](void* self) {
        auto* database = static_cast<Database*>(self);
        if (!database->_gate->foregroundWaiting()) return 0;
        database->_gaveWay.store(true, std::memory_order_release);
        return 1;
      },
      this);
}

void Database::openHandle() {
  const QByteArray path = _connection.path().toUtf8();
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (_connection.inMemory()) flags |= SQLITE_OPEN_URI;
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(path.constData(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    if (handle) sqlite3_close_v2(handle);
    throw SqliteError(message + " (opening " + path.toStdString() + ")", rc);
  }
  sqlite3_extended_result_codes(handle, 1);
  // A second program's lock on the file is waited for rather than failing the
  // statement at once (between this program's connections the gate decides).
  sqlite3_busy_timeout(handle, static_cast<int>(_connection.busyTimeout().count()));
  if (_connection.isSecondary()) {
    // A worker's commits are not flushed inside them: the worker flushes
    // the log after its turn (leaveTurn), so that its flush never holds the
    // turn the UI thread waits for, and the UI thread's commits (flushed
    // inside each) find none of the worker's pages to flush. A power cut
    // before that flush loses the worker's last commit, a download that is
    // done again, and never leaves the file inconsistent.
    sqlite3_exec(handle, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  }
  // vx_lower(text): the text lower-cased as QString does it (every letter
  // with a lower case, where SQLite's LOWER takes A to Z only), so that a
  // statement compares as the program's own searches in memory compare.
  sqlite3_create_function_v2(
      handle, "vx_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
      [](sqlite3_context* context, int, sqlite3_value** args) {
        if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
          sqlite3_result_null(context);
          return;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
        const QByteArray lower = QString::fromUtf8(text, sqlite3_value_bytes(args[0])).toLower().toUtf8();
        sqlite3_result_text(context, lower.constData(), static_cast<int>(lower.size()), SQLITE_TRANSIENT);
      },
      nullptr, nullptr, nullptr);
  // Checkpoints run after the turn to write is given back
  // (checkpointWhenDue), not inside the commit as SQLite's own would.
  sqlite3_wal_hook(
      handle,
      [](void* self, sqlite3*, const char*, int pages) {
        static_cast<Database*>(self)->_walPages = pages;
        return SQLITE_OK;
      },
      this);
  std::lock_guard lock(_handleLock);
  _db = handle;
}

void Database::useWriteAheadLog() {
  // Readers and one writer at a time go on side by side; the mode stays in
  // the file. A file system without shared memory keeps its journal.
  try {
    query("PRAGMA journal_mode=WAL", {});
  } catch (const DbError&) {
  }
}

namespace {
// A lock held by another connection: the statement may succeed later.
bool isLockedOut(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const SqliteError& e) {
    const int primary = e.code() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
  } catch (...) {
  }
  return false;
}
}  // namespace

void Database::ensureOpen() {
  if (_ready || _opening) return;
  if (_schemaFailure) std::rethrow_exception(_schemaFailure);
  if (!_db) openHandle();
  if (_connection.isSecondary()) {
    _ready = true;
    return;
  }
  if (!_connection.inMemory()) useWriteAheadLog();
  _opening = true;
  int version = 0;
  try {
    // A file that is locked or no database fails here; the next statement tries again.
    const std::vector<ResultRow> rows = query("PRAGMA user_version", {});
    version = rows.empty() ? 0 : static_cast<int>(readInteger(rows.front().values().front()));
  } catch (...) {
    _opening = false;
    closeHandle();
    throw;
  }
  const MigrationStrategy strategy = migration();
  try {
    runSchemaSteps(strategy, version);
  } catch (...) {
    _opening = false;
    // A lock is no fault of the file: the next statement opens it again.
    if (isLockedOut(std::current_exception())) {
      closeHandle();
    } else {
      _schemaFailure = std::current_exception();
    }
    throw;
  }
  _opening = false;
  _ready = true;
  if (strategy.afterOpen) strategy.afterOpen();
}

void Database::runSchemaSteps(const MigrationStrategy& strategy, int storedVersion) {
  const int target = schemaVersion();
  Migrator migrator(*this);
  OpeningDetails details;
  if (storedVersion != 0) details.versionBefore = storedVersion;
  details.versionNow = target;

  TransactionScope scope(*this);
  if (storedVersion == 0) {
    if (strategy.onCreate) strategy.onCreate(migrator);
  } else if (storedVersion != target) {
    if (strategy.onUpgrade) strategy.onUpgrade(migrator, storedVersion, target);
  }
  if (strategy.beforeOpen) strategy.beforeOpen(details);
  if (storedVersion != target) execute("PRAGMA user_version = " + std::to_string(target), {});
  scope.commit();
}

std::vector<ResultRow> Database::rawSelect(const QString& sql, const std::vector<SqlValue>& args,
                                           const std::vector<const TableDef*>&) {
  ensureOpen();
  return query(sql.toStdString(), args);
}

std::optional<ResultRow> Database::rawSelectSingleOrNull(const QString& sql, const std::vector<SqlValue>& args,
                                                         const std::vector<const TableDef*>& readsFrom) {
  std::vector<ResultRow> rows = rawSelect(sql, args, readsFrom);
  if (rows.size() > 1) throw StateError(QStringLiteral("Expected at most one row, got %1").arg(rows.size()));
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

ResultRow Database::rawSelectSingle(const QString& sql, const std::vector<SqlValue>& args,
                                    const std::vector<const TableDef*>& readsFrom) {
  std::vector<ResultRow> rows = rawSelect(sql, args, readsFrom);
  if (rows.size() != 1) throw StateError(QStringLiteral("Expected exactly one row, got %1").arg(rows.size()));
  return std::move(rows.front());
}

void Database::rawExecute(const QString& sql, const std::vector<SqlValue>& args) {
  ensureOpen();
  execute(sql.toStdString(), args);
}

void Database::fail(const std::string& sql, int rc) {
  const std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
  throw SqliteError(message + " (code " + std::to_string(rc) + ") in: " + sql, rc);
}

sqlite3_stmt* Database::compile(const std::string& sql) {
  if (!_db) throw SqliteError("the database is not open", SQLITE_MISUSE);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    fail(sql, rc);
  }
  if (!stmt) throw SqliteError("empty statement: " + sql, SQLITE_MISUSE);
  if (tail && *tail) {
    // Only whitespace and a closing semicolon may follow the one statement.
    for (const char* p = tail; *p; ++p) {
      if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';') {
        sqlite3_finalize(stmt);
        throw SqliteError("more than one statement in: " + sql, SQLITE_MISUSE);
      }
    }
  }
  return stmt;
}

sqlite3_stmt* Database::prepare(const std::string& sql) {
  if (const auto it = _statements.find(sql); it != _statements.end()) return it->second;
  sqlite3_stmt* stmt = compile(sql);
  if (_statements.size() >= 256) {
    for (auto& [s, old] : _statements) sqlite3_finalize(old);
    _statements.clear();
  }
  _statements.emplace(sql, stmt);
  return stmt;
}

namespace {
// The UTF-8 of a text into a reused buffer (plain ASCII without a conversion).
void utf8Into(std::string& buffer, const QString& text) {
  const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
  const qsizetype n = text.size();
  buffer.resize(static_cast<size_t>(n));
  for (qsizetype i = 0; i < n; ++i) {
    if (p[i] >= 0x80) {
      const QByteArray utf8 = text.toUtf8();
      buffer.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
      return;
    }
    buffer[static_cast<size_t>(i)] = static_cast<char>(p[i]);
  }
}
}  // namespace

void Database::bindAll(sqlite3_stmt* stmt, const SqlValue* args, size_t count) {
  if (_textBuffers.size() < count) _textBuffers.resize(count);
  for (size_t k = 0; k < count; ++k) {
    const SqlValue& v = args[k];
    const int i = static_cast<int>(k) + 1;
    int rc = SQLITE_OK;
    switch (v.storage().index()) {
      case 0: rc = sqlite3_bind_null(stmt, i); break;
      case 1: rc = sqlite3_bind_int64(stmt, i, v.integer()); break;
      case 2: rc = sqlite3_bind_double(stmt, i, v.real()); break;
      case 3: {
        std::string& utf8 = _textBuffers[k];
        utf8Into(utf8, v.text());
        rc = sqlite3_bind_text(stmt, i, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
        break;
      }
      default: {
        const QByteArray& b = v.blob();
        rc = sqlite3_bind_blob(stmt, i, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC);
        break;
      }
    }
    if (rc != SQLITE_OK) fail(sqlite3_sql(stmt), rc);
  }
}

namespace {
// Resets a statement after use, whatever happens.
struct StatementUse {
  sqlite3_stmt* stmt;
  ~StatementUse() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

SqlValue columnValue(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return SqlValue(static_cast<qint64>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return SqlValue(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return SqlValue(QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_BLOB: {
      const void* data = sqlite3_column_blob(stmt, i);
      return SqlValue(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt, i)));
    }
    default: return {};
  }
}
}  // namespace

void Database::checkArgumentCount(sqlite3_stmt* stmt, size_t given) {
  const int expected = sqlite3_bind_parameter_count(stmt);
  if (expected != static_cast<int>(given)) {
    throw SqliteError("expected " + std::to_string(expected) + " arguments, got " + std::to_string(given) + " for: " +
                          sqlite3_sql(stmt),
                      SQLITE_RANGE);
  }
}

// The turn to write of one statement run outside a transaction: a statement
// that writes passes the gate and leaves it once it is reset (declare it
// before the statement's StatementUse).
class WriteTurn {
 public:
  WriteTurn(Database& database, sqlite3_stmt* stmt) : _database(database) {
    // Inside a transaction (or its BEGIN, which passed the gate already) the
    // transaction's turn serves.
    if (database._transactionDepth > 0 || database._holdsTurn || sqlite3_stmt_readonly(stmt)) return;
    database._gate->enter(database.priority(), database._gateTicket, database._connection.busyTimeout());
    _held = true;
  }
  ~WriteTurn() {
    if (!_held) return;
    _database.leaveTurn(true);
    if (_succeeded) _database.afterWrite();
  }
  // The statement ran to its end.
  void succeeded() { _succeeded = _held; }
  WriteTurn(const WriteTurn&) = delete;
  WriteTurn& operator=(const WriteTurn&) = delete;

 private:
  Database& _database;
  bool _held = false;
  bool _succeeded = false;
};

std::vector<ResultRow> Database::query(const std::string& sql, const std::vector<SqlValue>& args) {
  sqlite3_stmt* stmt = prepare(sql);
  WriteTurn turn(*this, stmt);
  StatementUse use{stmt};
  checkArgumentCount(stmt, args.size());
  bindAll(stmt, args.data(), args.size());
  ++_statementCount;
  std::vector<ResultRow> rows;
  std::shared_ptr<ResultColumns> columns;
  const int n = sqlite3_column_count(stmt);
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) {
      turn.succeeded();
      observed(stmt, rows.size());
      break;
    }
    if (rc != SQLITE_ROW) fail(sql, rc);
    if (!columns) {
      columns = std::make_shared<ResultColumns>();
      for (int i = 0; i < n; ++i) columns->add(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    }
    std::vector<SqlValue> values;
    values.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) values.push_back(columnValue(stmt, i));
    rows.emplace_back(columns, std::move(values));
  }
  return rows;
}

int Database::execute(const std::string& sql, const std::vector<SqlValue>& args) {
  sqlite3_stmt* stmt = prepare(sql);
  WriteTurn turn(*this, stmt);
  StatementUse use{stmt};
  checkArgumentCount(stmt, args.size());
  bindAll(stmt, args.data(), args.size());
  ++_statementCount;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) fail(sql, rc);
  turn.succeeded();
  observed(stmt, 0);
  return sqlite3_changes(_db);
}

sqlite3_stmt* Database::writeStatement(const WriteRef& write) {
  const TableDef& table = *write.table;
  const WriteKey key{&table.decl(), write.kind, write.mask};
  const bool cacheable = !table.alias().has_value();
  if (cacheable) {
    if (const auto it = _writeStatements.find(key); it != _writeStatements.end()) return it->second;
  }
  const TableSpec& decl = table.decl();
  std::string names;
  std::string marks;
  std::string sets;
  int n = 0;
  for (size_t i = 0; i < decl.columns.size(); ++i) {
    if (!(write.mask & (std::uint64_t(1) << i))) continue;
    const std::string quoted = "\"" + decl.columns[i].sqlNameUtf8 + "\"";
    const std::string mark = "?" + std::to_string(++n);
    if (n > 1) {
      names += ", ";
      marks += ", ";
      sets += ", ";
    }
    names += quoted;
    marks += mark;
    // The update part takes the same values: the same numbered placeholders.
    sets += quoted + " = " + mark;
  }
  std::string sql = "INSERT INTO \"" + table.aliasedNameUtf8() + "\"";
  sql += names.empty() ? std::string(" DEFAULT VALUES") : " (" + names + ") VALUES (" + marks + ")";
  if (write.kind == WriteKind::Upsert) {
    sql += " ON CONFLICT(";
    for (size_t k = 0; k < decl.primaryKey.size(); ++k) {
      if (k) sql += ", ";
      sql += "\"" + decl.columns[static_cast<size_t>(decl.primaryKey[k])].sqlNameUtf8 + "\"";
    }
    sql += names.empty() ? std::string(") DO NOTHING") : ") DO UPDATE SET " + sets;
  }
  if (!cacheable) return prepare(sql);
  sqlite3_stmt* stmt = compile(sql);
  _writeStatements.emplace(key, stmt);
  return stmt;
}

qint64 Database::runWrite(const WriteRef& write) {
  sqlite3_stmt* stmt = writeStatement(write);
  WriteTurn turn(*this, stmt);
  StatementUse use{stmt};
  bindAll(stmt, write.values, write.count);
  ++_statementCount;
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) fail(sqlite3_sql(stmt), rc);
  turn.succeeded();
  observed(stmt, 0);
  return sqlite3_last_insert_rowid(_db);
}

// ---- Transactions ----

void Database::begin(Writes writes) {
  if (_transactionDepth > 0) {
    if (_temporaryOnly && writes == Writes::Database) {
      throw std::logic_error("a transaction that writes the database cannot open inside one that writes only "
                             "temporary tables");
    }
    execute("SAVEPOINT vx_" + std::to_string(_transactionDepth), {});
  } else if (writes == Writes::TemporaryOnly) {
    execute("BEGIN", {});
    _temporaryOnly = true;
  } else {
    // IMMEDIATE: the write lock is taken (or waited for) at the start. A
    // deferred transaction that reads before it writes would fail at once on
    // another connection's lock, without waiting.
    _gate->enter(priority(), _gateTicket, _connection.busyTimeout());
    _holdsTurn = true;
    try {
      execute("BEGIN IMMEDIATE", {});
    } catch (...) {
      _holdsTurn = false;
      _gate->leave();
      throw;
    }
  }
  ++_transactionDepth;
}

void Database::commit() {
  if (_transactionDepth > 1) {
    execute("RELEASE vx_" + std::to_string(_transactionDepth - 1), {});
    --_transactionDepth;
    return;
  }
  if (_temporaryOnly && sqlite3_txn_state(_db, "main") == SQLITE_TXN_WRITE) {
    throw std::logic_error("a transaction meant for temporary tables wrote to the database");
  }
  const bool wroteDatabase = !_temporaryOnly;
  execute("COMMIT", {});
  --_transactionDepth;
  endTransaction(true);
  if (wroteDatabase) afterWrite();
}

void Database::rollback() {
  --_transactionDepth;
  try {
    if (_transactionDepth == 0) {
      execute("ROLLBACK", {});
    } else {
      const std::string name = "vx_" + std::to_string(_transactionDepth);
      execute("ROLLBACK TO " + name, {});
      execute("RELEASE " + name, {});
    }
  } catch (const DbError&) {
    // SQLite may already have rolled back (a failed COMMIT or a full disk).
  }
  if (_transactionDepth == 0) endTransaction(false);
}

void Database::endTransaction(bool committed) {
  _temporaryOnly = false;
  if (_holdsTurn) {
    _holdsTurn = false;
    leaveTurn(committed);
  } else {
    checkpointWhenDue();
  }
}

void Database::leaveTurn(bool wrote) {
  _gate->leave();
  // A worker's commits reach the disk here, outside its turn, so that the UI
  // thread's next commit, which is flushed, flushes its own pages alone.
  if (wrote && _connection.isSecondary()) syncLog();
  checkpointWhenDue();
}

void Database::syncLog() {
  if (!_db || _connection.inMemory()) return;
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK) return;
  // The write-ahead log (or, in a file without one, the rollback journal,
  // which is closed between transactions).
  if (!log || !log->pMethods) return;
  const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
  // The commits stay in the log; until a later flush or checkpoint reaches
  // the disk, a power cut can take them.
  if (rc != SQLITE_OK) {
    platform::logLine(QStringLiteral("[DB] No se pudo llevar al disco el registro de escritura (%1): %2")
                          .arg(rc)
                          .arg(QString::fromUtf8(sqlite3_errstr(rc))));
  }
}

void Database::checkpointWhenDue() {
  if (_walPages < kCheckpointPages || !_db) return;
  if (!_connection.isSecondary()) {
    // A log that a worker wrote to since this connection's last checkpoint
    // is the worker's to checkpoint (after its turns, and when its run of
    // writes ends): the UI thread's writes stay as short during a download
    // as without one. Past a limit (a worker's checkpoints kept from their
    // work by readers) the UI thread's connection does it after all.
    const quint64 turns = _gate->backgroundTurns();
    if (turns != _backgroundTurns && _walPages < kCheckpointPagesOfAnyWriter) return;
    _backgroundTurns = turns;
  }
  checkpointLog();
}

void Database::checkpointLog() {
  // Never inside a transaction: SQLite's own state decides, whatever stage of
  // beginning or ending one this connection is at.
  if (!_db || _transactionDepth > 0 || !sqlite3_get_autocommit(_db)) return;
  _walPages = 0;
  // PASSIVE: copies what no reader still needs, takes no write lock and
  // waits for nobody; a writer goes on meanwhile.
  sqlite3_wal_checkpoint_v2(_db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

TransactionScope::TransactionScope(Database& database, Writes writes) : _database(database) {
  _database.ensureOpen();
  _database.begin(writes);
}

TransactionScope::~TransactionScope() {
  if (!_done) _database.rollback();
}

void TransactionScope::commit() {
  _database.commit();
  _done = true;
}

}  // namespace db
