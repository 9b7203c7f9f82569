#pragma once

#include "db/database.h"
#include "db/tables/all_tables.h"

#include <memory>
#include <string>
#include <vector>

namespace db {

// The one database object of the application: one accessor per table (made
// on first use and kept), the schema list in creation order, schema version
// 3, and the schema steps: creation of every table, then the column repair;
// once they are committed, the indexes and the product search table
// (SearchSchema), whose failure leaves the database working.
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

 protected:
  // A write that succeeded tells KeptStates, which then writes what it keeps.
  void afterWrite() noexcept override;

 private:
#define VX_D_SLOT(Decl, accessor) std::unique_ptr<Decl##Table> _##accessor;
  VX_ALL_TABLES(VX_D_SLOT)
#undef VX_D_SLOT
};

}  // namespace db
