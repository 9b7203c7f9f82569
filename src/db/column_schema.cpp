/*
 * Turns table declarations into SQLite text. A table's creation statement joins the definitions of
 * its columns, each built from the column's type, nullability, default and check, and then adds
 * the key; index statements are built separately from the same column list. Key and index parts
 * refer to columns by position, so the order of that list must match them.
 */
#include "db/column_schema.h"

#include "db/value_text.h"

namespace db {

SqlValue ConstValue::toSql() const {
  switch (kind) {
    case Integer:
    case Boolean: return SqlValue(static_cast<qint64>(integer));
    case Real: return SqlValue(real);
    case Text: return SqlValue(QString::fromUtf8(text));
    // No constant gives an empty SqlValue, which stands for NULL.
    default: return {};
  }
}

std::string ConstValue::literal() const {
  switch (kind) {
    case Integer:
    case Boolean: return std::to_string(integer);
    case Real: return textForm(real).toStdString();
    case Text: {
      std::string s = "'";
      for (const char* p = text; *p; ++p) {
        // A quote inside the text is doubled, as SQL requires: it's becomes 'it''s'.
        if (*p == '\'') s += '\'';
        s += *p;
      }
      return s + "'";
    }
    default: return "NULL";
  }
}

// Each capital is handled alone: empresaId gives empresa_id, but userID would give user_i_d, and a
// leading capital gives a leading underscore.
QString sqlNameOf(const QString& fieldName) {
  QString s;
  s.reserve(fieldName.size() + 4);
  for (QChar ch : fieldName) {
    if (ch.isUpper()) {
      s += QLatin1Char('_');
      s += ch.toLower();
    } else {
      s += ch;
    }
  }
  return s;
}

namespace {
const char* sqlType(ColType t) {
  switch (t) {
    case ColType::Text: return "TEXT";
    case ColType::Real: return "REAL";
    case ColType::Bytes: return "BLOB";
    // Integers, flags and date-times share INTEGER.
    default: return "INTEGER";
  }
}
}  // namespace

// In a nullable flag column NULL still passes, because SQLite rejects a row only when the check is
// false.
std::string ColumnSpec::checkClause() const {
  if (type != ColType::Boolean) return {};
  return "CHECK (\"" + sqlNameUtf8 + "\" IN (0, 1))";
}

std::string ColumnSpec::definition() const {
  std::string d = "\"" + sqlNameUtf8 + "\" " + sqlType(type) + (nullable ? " NULL" : " NOT NULL");
  if (hasDefault()) {
    // A default is written in the column's own type: 0.0 for a real, 1 or 0 for a flag.
    ConstValue v = defaultValue;
    // An integer default on a real column is converted on the copy, so 0 is written as 0.0 and the
    // declaration stays unchanged.
    if (type == ColType::Real && v.kind == ConstValue::Integer) {
      v.kind = ConstValue::Real;
      v.real = static_cast<double>(v.integer);
    }
    d += " DEFAULT " + v.literal();
  }
  if (const std::string check = checkClause(); !check.empty()) d += " " + check;
  return d;
}

std::string TableSpec::createStatement() const {
  std::string s = "CREATE TABLE IF NOT EXISTS \"" + sqlNameUtf8 + "\" (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) s += ", ";
    s += columns[i].definition();
  }
  // The key is a table constraint, which allows several columns; their order here is the key's
  // order.
  if (!primaryKey.empty()) {
    s += ", PRIMARY KEY (";
    for (size_t i = 0; i < primaryKey.size(); ++i) {
      if (i) s += ", ";
      s += "\"" + columns[primaryKey[i]].sqlNameUtf8 + "\"";
    }
    s += ")";
  }
  return s + ");";
}

std::string TableSpec::indexStatement(const IndexSpec& index) const {
  std::string s = "CREATE INDEX IF NOT EXISTS \"" + index.name + "\" ON \"" + sqlNameUtf8 + "\" (";
  for (size_t i = 0; i < index.parts.size(); ++i) {
    if (i) s += ", ";
    // at() throws for a position outside the column list, rather than reading past it.
    const std::string column = "\"" + columns.at(static_cast<size_t>(index.parts[i].column)).sqlNameUtf8 + "\"";
    // As text "10" sorts before "9"; the cast orders them as numbers. SQLite uses such an index
    // only for queries that contain the same expression.
    s += index.parts[i].form == IndexPart::AsInteger ? "CAST(" + column + " AS INTEGER)" : column;
  }
  return s + ")";
}

TableSpec tableSpec(const char* sqlName, const char* rowClass, const char* companionClass,
                    std::vector<ColumnSpec> columns, std::vector<int> primaryKey, std::vector<IndexSpec> indexes) {
  TableSpec t;
  // The two forms of the name agree only while it is ASCII.
  t.sqlName = QString::fromLatin1(sqlName);
  t.sqlNameUtf8 = sqlName;
  t.rowClass = QString::fromLatin1(rowClass);
  t.companionClass = QString::fromLatin1(companionClass);
  t.columns = std::move(columns);
  t.primaryKey = std::move(primaryKey);
  t.indexes = std::move(indexes);
  return t;
}

}  // namespace db
