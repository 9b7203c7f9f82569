#include "db/result_row.h"

namespace db {

ResultRow ResultRow::fromPairs(const std::vector<std::pair<QString, SqlValue>>& pairs) {
  auto columns = std::make_shared<ResultColumns>();
  std::vector<SqlValue> values;
  for (const auto& [name, value] : pairs) {
    columns->index.insert(name, static_cast<int>(columns->names.size()));
    columns->names << name;
    values.push_back(value);
  }
  return ResultRow(std::move(columns), std::move(values));
}

const SqlValue& ResultRow::raw(const QString& name) const {
  static const SqlValue null;
  const auto it = _columns->index.constFind(name);
  return it == _columns->index.constEnd() ? null : _values[static_cast<size_t>(*it)];
}

std::vector<std::pair<QString, SqlValue>> ResultRow::data() const {
  std::vector<std::pair<QString, SqlValue>> out;
  out.reserve(_values.size());
  for (qsizetype i = 0; i < _columns->names.size(); ++i) out.emplace_back(_columns->names[i], _values[size_t(i)]);
  return out;
}

}  // namespace db
