#pragma once

#include "db/sql_value.h"

#include <QString>

#include <utility>
#include <vector>

namespace db {

// An ordered map from SQL column name to the value to bind (toColumns).
class ColumnMap {
 public:
  using Entry = std::pair<QString, SqlValue>;

  void add(QString name, SqlValue value) { _entries.emplace_back(std::move(name), std::move(value)); }
  bool contains(const QString& name) const { return find(name) != nullptr; }
  // The value under `name`; NULL when the map lacks it (see contains).
  SqlValue value(const QString& name) const {
    const Entry* e = find(name);
    return e ? e->second : SqlValue();
  }
  QStringList keys() const {
    QStringList k;
    for (const auto& e : _entries) k << e.first;
    return k;
  }
  size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }
  auto begin() const { return _entries.begin(); }
  auto end() const { return _entries.end(); }
  bool operator==(const ColumnMap& other) const = default;

 private:
  const Entry* find(const QString& name) const {
    for (const auto& e : _entries)
      if (e.first == name) return &e;
    return nullptr;
  }
  std::vector<Entry> _entries;
};

}  // namespace db
