/*
 * Builds table and column objects over a TableSpec and describes rows that fail to read. The table
 * base settles its aliased name first; each column member then derives its quoted name from it and
 * registers itself, so registration follows member order and primaryKey() can index by declared
 * position. When the typed reader fails, unreadableRow() rewraps the cause with the row's key, and
 * logLeftOut() reports it for lists.
 */
#include "db/table_def.h"

#include "db/value_text.h"
#include "platform/log.h"

#include <QStringList>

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

ReadError TableDef::unreadableRow(const ResultRow& data, const QString& prefix, const ReadError& cause) const {
  // With prefix "v" the key column id is looked up as "v.id", with an empty one as plain "id".
  const QString p = prefix.isEmpty() ? QString() : prefix + QLatin1Char('.');
  QStringList key;
  for (int i : _spec->primaryKey) {
    const QString& column = _spec->columns.at(static_cast<size_t>(i)).sqlName;
    const SqlValue& value = data.raw(p + column);
    QString shown = value.describe();  // a blob or NULL, as such
    if (value.isText()) shown = value.text();
    if (value.isInteger()) shown = QString::number(value.integer());
    if (value.isReal()) shown = textForm(value.real());
    key << column + QLatin1Char(' ') + shown;
  }
  return ReadError(QStringLiteral("Row of \"%1\" (%2) cannot be read: %3")
                       .arg(_spec->sqlName, key.join(QStringLiteral(", ")), cause.message()));
}

void TableDef::logLeftOut(const ReadError& failure) {
  platform::logLine(QStringLiteral("[DB] ") + failure.message() + QStringLiteral("; left out"));
}

bool TableDef::operator==(const TableDef& other) const {
  return typeid(*this) == typeid(other) && _aliasedName == other._aliasedName;
}

size_t TableDef::hashCode() const {
  size_t seed = qHash(_aliasedName);
  // Tables that compare equal share a class and hence an SQL name, so mixing it in keeps their
  // hashes equal.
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
