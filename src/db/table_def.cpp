#include "db/table_def.h"

#include <typeinfo>

namespace db {

TableDef::TableDef(Database* database, const TableSpec& decl, std::optional<QString> alias)
    : _database(database), _spec(&decl), _alias(std::move(alias)) {
  _aliasedName = _alias ? *_alias : _spec->sqlName;
  _aliasedNameUtf8 = _aliasedName.toStdString();
  _columns.reserve(_spec->columns.size());
}

std::vector<const ColumnDef*> TableDef::primaryKey() const {
  std::vector<const ColumnDef*> key;
  for (int i : _spec->primaryKey) key.push_back(_columns.at(static_cast<size_t>(i)));
  return key;
}

bool TableDef::operator==(const TableDef& other) const {
  return typeid(*this) == typeid(other) && _aliasedName == other._aliasedName;
}

size_t TableDef::hashCode() const {
  size_t seed = qHash(_aliasedName);
  hashCombine(seed, qHash(_spec->sqlName));
  return seed;
}

ColumnDef::ColumnDef(TableDef* table, int index)
    : _table(table), _index(index), _spec(&table->decl().columns.at(static_cast<size_t>(index))) {
  _qualified = "\"" + table->aliasedNameUtf8() + "\".\"" + _spec->sqlNameUtf8 + "\"";
  table->addColumn(this);
}

const QString& ColumnDef::tableName() const { return _table->aliasedName(); }

}  // namespace db
