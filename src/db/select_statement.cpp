/*
 * Builds and runs selects over several tables, and the clause text that single-table selects share
 * with them. SQL text and bound values grow side by side, so the values must be appended in the
 * order their placeholders appear: first the ON conditions, then WHERE. Results are read back by
 * column position, so the select list and the reading loop must walk the tables in the same order.
 */
#include "db/select_statement.h"

namespace db {
namespace detail {

std::string tail(const std::optional<Condition>& where, const std::vector<OrderingTerm>& order,
                 std::optional<int> limit, std::vector<SqlValue>& args) {
  std::string sql;
  if (where) {
    sql += " WHERE " + where->sql();
    args.insert(args.end(), where->args().begin(), where->args().end());
  }
  for (size_t i = 0; i < order.size(); ++i) {
    // The first term opens the clause and later ones get a comma: terms a (descending) and b give
    // " ORDER BY a DESC, b ASC", and an empty list adds nothing.
    sql += i ? ", " : " ORDER BY ";
    sql += order[i].sql + (order[i].descending ? " DESC" : " ASC");
  }
  if (limit) sql += " LIMIT " + std::to_string(*limit);
  return sql;
}

std::string fromClause(const TableDef& table) {
  std::string from = "\"" + table.decl().sqlNameUtf8 + "\"";
  if (table.alias()) from += " AS \"" + table.aliasedNameUtf8() + "\"";
  return from;
}

}  // namespace detail

JoinedSelect::JoinedSelect(Database& database, const TableDef& first, std::vector<Join> joins,
                           std::optional<Condition> where, std::vector<OrderingTerm> order, std::optional<int> limit)
    : _database(&database), _first(&first), _joins(std::move(joins)) {
  _where = std::move(where);
  _order = std::move(order);
  _limit = limit;
}

std::vector<JoinedRow> JoinedSelect::get() const { return rows(false); }

std::vector<JoinedRow> JoinedSelect::rows(bool strict) const {
  std::vector<const TableDef*> tables{_first};
  for (const Join& j : _joins) tables.push_back(j.table);

  std::string select;
  for (const TableDef* t : tables) {
    for (const ColumnDef* c : t->columns()) {
      if (!select.empty()) select += ", ";
      select += c->qualifiedSql() + " AS \"" + t->aliasedNameUtf8() + "." + c->decl().sqlNameUtf8 + "\"";
    }
  }
  std::vector<SqlValue> args;
  std::string sql = "SELECT " + select + " FROM " + detail::fromClause(*_first);
  for (const Join& j : _joins) {
    sql += j.kind == Join::Inner ? " INNER JOIN " : " LEFT OUTER JOIN ";
    sql += detail::fromClause(*j.table) + " ON " + j.on.sql();
    args.insert(args.end(), j.on.args().begin(), j.on.args().end());
  }
  sql += tail(args);

  _database->ensureOpen();
  const std::vector<ResultRow> results = _database->query(sql, args);
  std::vector<JoinedRow> out;
  out.reserve(results.size());
  for (const ResultRow& r : results) {
    JoinedRow joined;
    size_t column = 0;
    try {
      for (const TableDef* t : tables) {
        bool anyValue = false;
        // An outer join without a match yields NULL in each column of the joined table, so an
        // all-NULL stretch becomes an empty std::any instead of a mapped row. With tables of 3 and
        // 2 columns, the second one is tested at positions 3 and 4.
        for (size_t i = 0; i < t->columns().size(); ++i) anyValue = anyValue || !r.values()[column + i].isNull();
        column += t->columns().size();
        joined.add(t, anyValue ? t->mapAny(r, t->aliasedName()) : std::any());
      }
    } catch (const ReadError& e) {
      // When not strict, one unreadable table drops the whole joined row, never just its part.
      if (strict) throw;
      TableDef::logLeftOut(e);
      continue;
    }
    out.push_back(std::move(joined));
  }
  return out;
}

std::optional<JoinedRow> JoinedSelect::getSingleOrNull() const {
  std::vector<JoinedRow> rows = this->rows(true);
  // The result is not limited to one row here, so a duplicate match surfaces as an error.
  if (rows.size() > 1) throw StateError(QStringLiteral("Expected at most one joined row, got %1").arg(rows.size()));
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

}  // namespace db
