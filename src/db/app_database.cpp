#include "db/app_database.h"

#include "db/database_worker.h"
#include "db/declared_indexes.h"
#include "db/kept_states.h"
#include "db/search_schema.h"
#include "platform/log.h"

#include <QSet>

namespace db {

AppDatabase::AppDatabase(Connection connection) : Database(std::move(connection)) {}

AppDatabase::~AppDatabase() {
  // An index still being made is given up (rolled back): the next opening
  // makes it.
  if (_indexWorker) {
    DeclaredIndexes::setStopping(place(), true);
    _indexWorker.reset();
    DeclaredIndexes::setStopping(place(), false);
  }
  // Still open: what the back end accepted while the disk was full is written
  // before the connection closes.
  KeptStates::closing(*this);
}

void AppDatabase::_buildMissingIndexes() {
  if (connection().isSecondary() || _indexWorker) return;
  std::vector<DeclaredIndexes::Missing> missing;
  try {
    missing = DeclaredIndexes::missing(*this);
  } catch (const DbError& e) {
    platform::logLine(QStringLiteral("[DB] Indexes not checked: ") + e.message());
    return;
  }
  if (missing.empty()) return;
  _indexWorker = std::make_unique<DatabaseWorker>(*this);
  _indexesMade = _indexWorker->run([missing](AppDatabase& database) { return DeclaredIndexes::build(database, missing); });
}

void AppDatabase::waitForIndexes() {
  ensureOpen();
  if (_indexWorker) _indexesMade.waitForFinished();
}

void AppDatabase::afterWrite() noexcept {
  try {
    KeptStates::writeSucceeded(*this);
  } catch (...) {
    // Only a failure to queue the next try: the retry sees to it.
  }
}

#define VX_D_ACCESSOR(Decl, accessor)                                    \
  Decl##Table& AppDatabase::accessor() {                                 \
    if (!_##accessor) _##accessor = std::make_unique<Decl##Table>(this); \
    return *_##accessor;                                                 \
  }
VX_ALL_TABLES(VX_D_ACCESSOR)
#undef VX_D_ACCESSOR

std::vector<const TableDef*> AppDatabase::allSchemaEntities() {
#define VX_D_ENTITY(Decl, accessor) &accessor(),
  return {VX_ALL_TABLES(VX_D_ENTITY)};
#undef VX_D_ENTITY
}

MigrationStrategy AppDatabase::migration() {
  MigrationStrategy m;
  // A new file: its tables are empty, so their indexes cost nothing now.
  m.onCreate = [](Migrator& migrator) {
    migrator.createAll();
    migrator.createIndexes();
  };
  m.onUpgrade = [this](Migrator& migrator, int, int) {
    migrator.createAll();
    _addMissingColumns();
  };
  // Every opening creates the tables that the file lacks (the statements say
  // IF NOT EXISTS) before the repair, so a table missing from an older file
  // does not fail every statement on it for ever.
  m.beforeOpen = [this](const OpeningDetails&) {
    Migrator(*this).createAll();
    _addMissingColumns();
  };
  // Our own search table and the indexes the file lacks (a file of an
  // earlier version, with years of sales: made on a worker): a failure to
  // make them (a full disk) leaves the database working.
  m.afterOpen = [this] {
    SearchSchema::ensure(*this);
    _buildMissingIndexes();
  };
  return m;
}

namespace {
// The type and DEFAULT with which the repair adds a missing column. Bytes
// take zero bytes rather than NULL: a NOT NULL bytes column must stay
// readable on the rows that existed before the column was added.
std::pair<const char*, const char*> repairFormOf(ColType type) {
  switch (type) {
    case ColType::Integer:
    case ColType::Boolean:
    case ColType::DateTime: return {"INTEGER", "0"};
    case ColType::Real: return {"REAL", "0.0"};
    case ColType::Bytes: return {"BLOB", "X''"};
    default: return {"TEXT", "''"};
  }
}
}  // namespace

std::string AppDatabase::_sqliteTypeFor(const ColumnDef& column) { return repairFormOf(column.type()).first; }

std::string AppDatabase::_defaultLiteralFor(const ColumnDef& column) { return repairFormOf(column.type()).second; }

void AppDatabase::_addMissingColumns() {
  for (const TableDef* table : allSchemaEntities()) {
    QSet<QString> present;
    try {
      for (const ResultRow& row : rawSelect(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table->sqlName()))) {
        present.insert(row.read<QString>(QStringLiteral("name")).toLower());
      }
    } catch (const DbError&) {
      continue;
    }
    for (const ColumnDef* column : table->columns()) {
      if (present.contains(column->name().toLower())) continue;
      const QString sql = QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3 DEFAULT %4")
                              .arg(table->sqlName(), column->name(), QString::fromStdString(_sqliteTypeFor(*column)),
                                   QString::fromStdString(_defaultLiteralFor(*column)));
      try {
        rawExecute(sql);
      } catch (const DbError&) {
        // A column that cannot be added is skipped.
      }
    }
  }
}

}  // namespace db
