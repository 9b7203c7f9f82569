#pragma once

#include "db/database.h"
#include "db/tables/all_tables.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {

class DatabaseWorker;

// The one database object of the application: one accessor per table (made
// on first use and kept), the schema list in creation order, schema version
// 3, and the schema steps: creation of every table (and, in a new file, of
// its declared indexes), then the column repair; once they are committed,
// the product search table (SearchSchema), and the declared indexes the file
// lacks, made on a worker (DeclaredIndexes); a failure of either leaves the
// database working.
class AppDatabase : public Database {
 public:
  static constexpr int kSchemaVersion = 3;

  explicit AppDatabase(Connection connection);
  ~AppDatabase() override;

#define VX_D_ACCESSOR(Decl, accessor) Decl##Table& accessor();
  VX_ALL_TABLES(VX_D_ACCESSOR)
#undef VX_D_ACCESSOR

  int schemaVersion() const override { return kSchemaVersion; }
  std::vector<const TableDef*> allSchemaEntities() override;
  MigrationStrategy migration() override;

  // Adds every declared column that a table of the file lacks (names compared
  // without regard to case), with the type and default below and without NOT
  // NULL or CHECK. Failures are skipped; it never fails.
  void _addMissingColumns();
  static std::string _sqliteTypeFor(const ColumnDef& column);
  static std::string _defaultLiteralFor(const ColumnDef& column);

  // Waits until the declared indexes that the opening found missing are
  // made, or given up (a full disk); at once when none were. For tests and
  // benchmarks: the program never waits for them.
  void waitForIndexes();

 protected:
  // A write that succeeded tells KeptStates, which then writes what it keeps.
  void afterWrite() noexcept override;

 private:
  // Starts making the declared indexes that the file lacks, on a worker.
  void _buildMissingIndexes();

  std::unique_ptr<DatabaseWorker> _indexWorker;
  QFuture<std::optional<int>> _indexesMade;

#define VX_D_SLOT(Decl, accessor) std::unique_ptr<Decl##Table> _##accessor;
  VX_ALL_TABLES(VX_D_SLOT)
#undef VX_D_SLOT
};

}  // namespace db
