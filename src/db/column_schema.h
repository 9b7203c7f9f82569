#pragma once

// The vocabulary of a table declaration: column options and the metadata that
// every generated piece (row, companion, table object, creation statement,
// repair, reader, check, JSON) reads. See docs/DATABASE.md.
#include "db/sql_value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace db {

// A constant usable at compile time: the DEFAULT of a column, or the value
// that a companion's `insert` gives a column when the caller leaves it out.
struct ConstValue {
  enum Kind : int { None, Integer, Real, Text, Boolean };
  int kind = None;
  long long integer = 0;
  double real = 0.0;
  char text[32] = {};

  constexpr bool has() const { return kind != None; }
  SqlValue toSql() const;
  // The value as an SQL literal of the creation statement: 0, 0.0, 'F', ''.
  std::string literal() const;

  template <class T>
  T as() const;
};

constexpr ConstValue constValue(int v) { ConstValue c; c.kind = ConstValue::Integer; c.integer = v; return c; }
constexpr ConstValue constValue(long long v) { ConstValue c; c.kind = ConstValue::Integer; c.integer = v; return c; }
constexpr ConstValue constValue(double v) { ConstValue c; c.kind = ConstValue::Real; c.real = v; return c; }
constexpr ConstValue constValue(bool v) { ConstValue c; c.kind = ConstValue::Boolean; c.integer = v ? 1 : 0; return c; }
constexpr ConstValue constValue(const char* v) {
  ConstValue c;
  c.kind = ConstValue::Text;
  int i = 0;
  for (; v[i] != '\0'; ++i) {
    if (i >= 31) throw std::length_error("constant text longer than 31 bytes");
    c.text[i] = v[i];
  }
  return c;
}

// ---- Column options, written after the type in a column's declaration ----
struct NullableOption {};
struct MaskedOption {};
struct DefaultOption { ConstValue value; };
struct InsertDefaultOption { ConstValue value; };

// The column accepts NULL (its row field is optional).
inline constexpr NullableOption nullable{};
// The text form of rows and companions shows "***" in place of the value.
inline constexpr MaskedOption masked{};
// DEFAULT of the creation statement, applied when an insert leaves the column out.
template <class V>
constexpr DefaultOption defaultsTo(V v) { return {constValue(v)}; }
// The value that `Companion::insert` makes present when the caller omits it.
template <class V>
constexpr InsertDefaultOption insertDefault(V v) { return {constValue(v)}; }

template <class... O>
constexpr bool isNullable(O...) { return (std::is_same_v<O, NullableOption> || ... || false); }
template <class... O>
constexpr bool hasDefault(O...) { return (std::is_same_v<O, DefaultOption> || ... || false); }
template <class... O>
constexpr bool isMasked(O...) { return (std::is_same_v<O, MaskedOption> || ... || false); }
// Not nullable and without DEFAULT: an insert must set it.
template <class... O>
constexpr bool isRequiredOnInsert(O... o) { return !isNullable(o...) && !hasDefault(o...); }

namespace detail {
constexpr ConstValue pick(ConstValue found) { return found; }
template <class O, class... Rest>
constexpr ConstValue pick(ConstValue found, O o, Rest... rest) {
  if constexpr (std::is_same_v<O, InsertDefaultOption>) found = o.value;
  return pick(found, rest...);
}
constexpr ConstValue pickDefault(ConstValue found) { return found; }
template <class O, class... Rest>
constexpr ConstValue pickDefault(ConstValue found, O o, Rest... rest) {
  if constexpr (std::is_same_v<O, DefaultOption>) found = o.value;
  return pickDefault(found, rest...);
}
}  // namespace detail

template <class... O>
constexpr ConstValue insertDefaultOf(O... o) { return detail::pick(ConstValue{}, o...); }
template <class... O>
constexpr ConstValue defaultOf(O... o) { return detail::pickDefault(ConstValue{}, o...); }

// ---- Field types ----
template <ColType> struct BaseField;
template <> struct BaseField<ColType::Text> { using type = QString; };
template <> struct BaseField<ColType::Integer> { using type = qint64; };
template <> struct BaseField<ColType::Real> { using type = double; };
template <> struct BaseField<ColType::Boolean> { using type = bool; };
template <> struct BaseField<ColType::DateTime> { using type = QDateTime; };
template <> struct BaseField<ColType::Bytes> { using type = QByteArray; };

// The row field of a column: the base type, optional when the column is nullable.
template <ColType C, bool Nullable>
using FieldOf = std::conditional_t<Nullable, std::optional<typename BaseField<C>::type>, typename BaseField<C>::type>;
template <ColType C>
using BaseOf = typename BaseField<C>::type;

// ---- Runtime metadata ----
struct ColumnSpec {
  QString fieldName;        // empresaId
  QString sqlName;          // empresa_id
  std::string sqlNameUtf8;  // the same, for statement texts
  ColType type = ColType::Text;
  bool nullable = false;
  bool masked = false;
  ConstValue defaultValue;  // kind None: no DEFAULT

  bool hasDefault() const { return defaultValue.has(); }
  bool requiredOnInsert() const { return !nullable && !hasDefault(); }
  // "CHECK ("x" IN (0, 1))" for a boolean column, else empty.
  std::string checkClause() const;
  // The column's definition inside the creation statement.
  std::string definition() const;
};

// The SQL name of a field: each capital becomes "_" and its lower case.
QString sqlNameOf(const QString& fieldName);

template <class... O>
ColumnSpec columnSpec(const char* field, ColType type, O... options) {
  ColumnSpec c;
  c.fieldName = QString::fromLatin1(field);
  c.sqlName = sqlNameOf(c.fieldName);
  c.sqlNameUtf8 = c.sqlName.toStdString();
  c.type = type;
  c.nullable = isNullable(options...);
  c.masked = isMasked(options...);
  c.defaultValue = defaultOf(options...);
  return c;
}

// One column of an index: a declared column, or its value as an integer
// (an order of numbers kept as text).
struct IndexPart {
  enum Form : int { Plain, AsInteger };
  int column = 0;
  Form form = Plain;
  IndexPart(int c) : column(c) {}  // NOLINT: a column index reads as the plain column
  IndexPart(int c, Form f) : column(c), form(f) {}
};
inline IndexPart asInteger(int column) { return {column, IndexPart::AsInteger}; }

// An index of a table: its name and its columns in order.
struct IndexSpec {
  std::string name;
  std::vector<IndexPart> parts;
};
inline IndexSpec namedIndex(const char* name, std::vector<IndexPart> parts) { return {name, std::move(parts)}; }

// The indexes declared for a table (VX_INDEXES, table_macros.h); none by default.
template <class Columns>
std::vector<IndexSpec> declaredIndexes() {
  return {};
}

// Everything a table declaration says: names, columns in order, key, indexes.
struct TableSpec {
  QString sqlName;
  std::string sqlNameUtf8;
  QString rowClass;
  QString companionClass;
  std::vector<ColumnSpec> columns;
  std::vector<int> primaryKey;  // column indexes in key order
  std::vector<IndexSpec> indexes;

  // "CREATE TABLE IF NOT EXISTS ..." for this table.
  std::string createStatement() const;
  // "CREATE INDEX IF NOT EXISTS ..." for one of its indexes.
  std::string indexStatement(const IndexSpec& index) const;
};

TableSpec tableSpec(const char* sqlName, const char* rowClass, const char* companionClass,
                    std::vector<ColumnSpec> columns, std::vector<int> primaryKey,
                    std::vector<IndexSpec> indexes = {});

template <class T>
T ConstValue::as() const {
  if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, std::optional<QString>>) {
    return QString::fromUtf8(text);
  } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::optional<bool>>) {
    return integer != 0;
  } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>) {
    return kind == Real ? real : static_cast<double>(integer);
  } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, std::optional<qint64>>) {
    return static_cast<qint64>(kind == Real ? real : integer);
  } else {
    static_assert(sizeof(T) == 0, "no constant of this field type");
  }
}

}  // namespace db
