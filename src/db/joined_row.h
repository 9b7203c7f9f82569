#pragma once

#include "db/errors.h"
#include "db/table_def.h"

#include <any>
#include <optional>
#include <utility>
#include <vector>

namespace db {

// One row of a joined select: the row object of each table of the join, or
// nothing for an outer-joined table whose columns were all NULL.
class JoinedRow {
 public:
  void add(const TableDef* table, std::any row) { _rows.emplace_back(table, std::move(row)); }

  // The row of `table`; fails (StateError) when the joined row holds none.
  template <class T>
  typename T::Row readTable(const T& table) const {
    if (auto row = readTableOrNull(table)) return std::move(*row);
    throw StateError(QStringLiteral("The joined row holds no row of table \"%1\"").arg(table.aliasedName()));
  }
  // The row of `table`, or none.
  template <class T>
  std::optional<typename T::Row> readTableOrNull(const T& table) const {
    for (const auto& [t, row] : _rows) {
      if (*t == table) {
        if (!row.has_value()) return std::nullopt;
        return std::any_cast<typename T::Row>(row);
      }
    }
    throw StateError(QStringLiteral("Table \"%1\" is not part of this join").arg(table.aliasedName()));
  }

 private:
  std::vector<std::pair<const TableDef*, std::any>> _rows;
};

}  // namespace db
