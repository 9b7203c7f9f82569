#pragma once

#include "db/column_schema.h"
#include "db/condition.h"

#include <QString>

#include <string>

namespace db {

class TableDef;

// A column object of a table object: its declaration and the name of the
// table object it belongs to (the alias for an alias object), by which
// conditions and joins qualify it.
class ColumnDef {
 public:
  ColumnDef(TableDef* table, int index);
  ColumnDef(const ColumnDef&) = delete;
  ColumnDef& operator=(const ColumnDef&) = delete;

  const ColumnSpec& decl() const { return *_spec; }
  int index() const { return _index; }
  const QString& name() const { return _spec->sqlName; }
  const QString& fieldName() const { return _spec->fieldName; }
  ColType type() const { return _spec->type; }
  bool nullable() const { return _spec->nullable; }
  bool requiredOnInsert() const { return _spec->requiredOnInsert(); }
  const ConstValue& defaultValue() const { return _spec->defaultValue; }
  std::string checkClause() const { return _spec->checkClause(); }
  // The aliased name of the owning table object.
  const QString& tableName() const;
  // "table"."column"
  const std::string& qualifiedSql() const { return _qualified; }

 private:
  const TableDef* _table;
  int _index;
  const ColumnSpec* _spec;
  std::string _qualified;
};

// A typed column object; T is the base field type (QString, qint64, double,
// bool, QDateTime, QByteArray), also for nullable columns.
template <class T>
class Column : public ColumnDef, public Expression<T> {
 public:
  Column(TableDef* table, int index) : ColumnDef(table, index), Expression<T>(ColumnDef::qualifiedSql()) {}
  using Expression<T>::eq;
};

}  // namespace db
