/*
 * Finds a raw row's values by column name. ResultColumns turns a name into a position, and
 * ResultRow uses that position in its own values, so names and values must have the same order and
 * length.
 */
#include "db/result_row.h"

namespace db {

ResultRow ResultRow::fromPairs(const std::vector<std::pair<QString, SqlValue>>& pairs) {
  auto columns = std::make_shared<ResultColumns>();
  std::vector<SqlValue> values;
  for (const auto& [name, value] : pairs) {
    columns->add(name);
    values.push_back(value);
  }
  return ResultRow(std::move(columns), std::move(values));
}

void ResultColumns::add(const QString& name) {
  const int i = static_cast<int>(names.size());
  names << name;
  // With columns "A", "a" and "A", `index` keeps 0 and 1 while `folded` keeps 0; `names` still
  // holds all three, so positions stay aligned with the values.
  if (!index.contains(name)) index.insert(name, i);
  // SQLite's names are case-insensitive: a column stored as "EMPRESA_ID" is
  // still found as "empresa_id".
  const QString lower = name.toLower();
  if (!folded.contains(lower)) folded.insert(lower, i);
}

int ResultColumns::find(const QString& name) const {
  // The exact spelling wins, so "a" finds its own column even when "A" comes first.
  if (const auto it = index.constFind(name); it != index.constEnd()) return *it;
  if (const auto it = folded.constFind(name.toLower()); it != folded.constEnd()) return *it;
  return -1;
}

const SqlValue& ResultRow::raw(const QString& name) const {
  // Static because a reference to it is returned.
  static const SqlValue null;
  const int i = _columns->find(name);
  return i < 0 ? null : _values[static_cast<size_t>(i)];
}

std::vector<std::pair<QString, SqlValue>> ResultRow::data() const {
  std::vector<std::pair<QString, SqlValue>> out;
  out.reserve(_values.size());
  for (qsizetype i = 0; i < _columns->names.size(); ++i) out.emplace_back(_columns->names[i], _values[size_t(i)]);
  return out;
}

}  // namespace db
