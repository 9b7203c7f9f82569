#pragma once

#include "db/column_def.h"
#include "db/column_schema.h"
#include "db/integrity_report.h"
#include "db/result_row.h"
#include "db/row_ops.h"

#include <QString>

#include <any>
#include <optional>
#include <string>
#include <vector>

namespace db {

class Database;

// A table object: one per table per database object (made by the database's
// accessor), plus alias objects. Its column objects are its members.
class TableDef {
 public:
  TableDef(Database* database, const TableSpec& decl, std::optional<QString> alias);
  virtual ~TableDef() = default;
  TableDef(const TableDef&) = delete;
  TableDef& operator=(const TableDef&) = delete;

  Database* database() const { return _database; }
  const TableSpec& decl() const { return *_spec; }
  const QString& sqlName() const { return _spec->sqlName; }
  const QString& entityName() const { return _spec->sqlName; }
  const std::optional<QString>& alias() const { return _alias; }
  const QString& aliasedName() const { return _aliasedName; }
  const std::string& aliasedNameUtf8() const { return _aliasedNameUtf8; }
  // The column objects in declaration order ($columns).
  const std::vector<const ColumnDef*>& columns() const { return _columns; }
  // The key columns in key order ($primaryKey).
  std::vector<const ColumnDef*> primaryKey() const;
  // The creation statement of the table.
  std::string createStatement() const { return _spec->createStatement(); }

  // The row reader, giving the row object as std::any (joined selects).
  virtual std::any mapAny(const ResultRow& data, const QString& prefix) const = 0;

  // The failure of a row that cannot be read, naming this table and the
  // row's key: Row of "ventasp" (empresa_id 001, id 5) cannot be read: ...
  ReadError unreadableRow(const ResultRow& data, const QString& prefix, const ReadError& cause) const;
  // Logs that a row that cannot be read is left out of a list.
  static void logLeftOut(const ReadError& failure);

  // Same table class and same aliased name.
  bool operator==(const TableDef& other) const;
  size_t hashCode() const;

 private:
  friend class ColumnDef;
  void addColumn(const ColumnDef* column) { _columns.push_back(column); }

  Database* _database;
  const TableSpec* _spec;
  std::optional<QString> _alias;
  QString _aliasedName;
  std::string _aliasedNameUtf8;
  std::vector<const ColumnDef*> _columns;
};

// The typed part of a table object: its row class and companion.
template <class RowT, class CompanionT>
class TableOf : public TableDef {
 public:
  using Row = RowT;
  using Companion = CompanionT;
  using TableDef::TableDef;

  // Reads one row under an optional table prefix; fails (ReadError naming the
  // table and the row's key) on a NULL in a not-null column or a value of the
  // wrong kind (written by another program).
  Row map(const ResultRow& data, const QString& tablePrefix = {}) const {
    try {
      return rowFromResult<Row>(data, tablePrefix);
    } catch (const ReadError& e) {
      throw unreadableRow(data, tablePrefix, e);
    }
  }
  // The same for lists and searches: a row that cannot be read is none, and
  // left out with a log line, so that it never hides the rest of its table.
  std::optional<Row> mapOrSkip(const ResultRow& data, const QString& tablePrefix = {}) const {
    try {
      return map(data, tablePrefix);
    } catch (const ReadError& e) {
      logLeftOut(e);
      return std::nullopt;
    }
  }
  std::any mapAny(const ResultRow& data, const QString& prefix) const override { return map(data, prefix); }

  IntegrityReport validateIntegrity(const Companion& companion, bool isInserting = false) const {
    return checkCompanion(companion, isInserting);
  }
  IntegrityReport validateIntegrity(const Row& row, bool isInserting = false) const { return checkRow(row, isInserting); }
};

}  // namespace db
