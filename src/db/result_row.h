#pragma once

#include "db/errors.h"
#include "db/field_ops.h"
#include "db/sql_value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace db {

// The names of a statement's result columns, shared by all its rows.
struct ResultColumns {
  QStringList names;
  QHash<QString, int> index;   // exact names, the first of equal ones
  QHash<QString, int> folded;  // lower-case names
  void add(const QString& name);
  int find(const QString& name) const;  // -1 when missing
};

// One row of a raw select: the stored values by result-column name. A name
// that the row lacks reads as NULL.
class ResultRow {
 public:
  ResultRow(std::shared_ptr<const ResultColumns> columns, std::vector<SqlValue> values)
      : _columns(std::move(columns)), _values(std::move(values)) {}
  // A row built from name/value pairs (tests, and code that hands values to a row reader).
  static ResultRow fromPairs(const std::vector<std::pair<QString, SqlValue>>& pairs);

  const QStringList& columnNames() const { return _columns->names; }
  bool contains(const QString& name) const { return _columns->find(name) >= 0; }
  // The stored value as SQLite gives it.
  const SqlValue& raw(const QString& name) const;
  const std::vector<SqlValue>& values() const { return _values; }
  std::vector<std::pair<QString, SqlValue>> data() const;

  // The value read by the column-type rules; fails (ReadError) on NULL.
  template <class T>
  T read(const QString& name) const {
    const SqlValue& v = raw(name);
    if (v.isNull()) throw ReadError(QStringLiteral("Column \"%1\" is NULL").arg(name));
    return convert<T>(v, name);
  }
  // The same, giving none for NULL.
  template <class T>
  std::optional<T> readNullable(const QString& name) const {
    const SqlValue& v = raw(name);
    if (v.isNull()) return std::nullopt;
    return convert<T>(v, name);
  }

 private:
  template <class T>
  static T convert(const SqlValue& v, const QString& name) {
    try {
      if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) return static_cast<T>(readInteger(v));
      else return readBase<T>(v);
    } catch (const ReadError& e) {
      throw ReadError(QStringLiteral("Column \"%1\": %2").arg(name, e.message()));
    }
  }

  std::shared_ptr<const ResultColumns> _columns;
  std::vector<SqlValue> _values;
};

}  // namespace db
