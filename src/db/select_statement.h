#pragma once

#include "db/condition.h"
#include "db/database.h"
#include "db/joined_row.h"

#include <optional>
#include <string>
#include <vector>

namespace db {

// One join of a joined select.
struct Join {
  enum Kind { Inner, LeftOuter };
  Kind kind;
  const TableDef* table;
  Condition on;
};

inline Join innerJoin(const TableDef& table, Condition on) { return {Join::Inner, &table, std::move(on)}; }
inline Join leftOuterJoin(const TableDef& table, Condition on) { return {Join::LeftOuter, &table, std::move(on)}; }

namespace detail {
// " WHERE ... ORDER BY ... LIMIT n" and the arguments of the WHERE part.
std::string tail(const std::optional<Condition>& where, const std::vector<OrderingTerm>& order,
                 std::optional<int> limit, std::vector<SqlValue>& args);
std::string fromClause(const TableDef& table);
}  // namespace detail

// WHERE, ORDER BY and LIMIT of a select; each refinement yields a new statement.
template <class Derived>
class Refinable {
 public:
  // Adds a condition; several are joined with AND, the earlier first.
  Derived where(const Condition& condition) const {
    Derived s = self();
    s._where = _where ? (*_where && condition) : condition;
    return s;
  }
  Derived orderBy(std::vector<OrderingTerm> terms) const {
    Derived s = self();
    s._order = std::move(terms);
    return s;
  }
  Derived limit(int n) const {
    Derived s = self();
    s._limit = n;
    return s;
  }

 protected:
  const Derived& self() const { return static_cast<const Derived&>(*this); }
  std::string tail(std::vector<SqlValue>& args) const { return detail::tail(_where, _order, _limit, args); }

  std::optional<Condition> _where;
  std::vector<OrderingTerm> _order;
  std::optional<int> _limit;
};

// A select over several tables; each result row gives each table's row.
class JoinedSelect : public Refinable<JoinedSelect> {
  friend Refinable<JoinedSelect>;

 public:
  JoinedSelect(Database& database, const TableDef& first, std::vector<Join> joins, std::optional<Condition> where,
               std::vector<OrderingTerm> order, std::optional<int> limit);

  // Every joined row; one that cannot be read is left out with a log line.
  std::vector<JoinedRow> get() const;
  // Every joined row; fails (ReadError) when one cannot be read.
  std::vector<JoinedRow> getAllOrFail() const { return rows(true); }
  // Fails (ReadError) when the row cannot be read.
  std::optional<JoinedRow> getSingleOrNull() const;

 private:
  std::vector<JoinedRow> rows(bool strict) const;

  Database* _database;
  const TableDef* _first;
  std::vector<Join> _joins;
};

// A select over one table: "SELECT * FROM" the table, WHERE, ORDER BY, LIMIT.
template <class T>
class SelectStatement : public Refinable<SelectStatement<T>> {
  using Base = Refinable<SelectStatement<T>>;

 public:
  using Row = typename T::Row;

  SelectStatement(Database& database, const T& table) : _database(&database), _table(&table) {}

  // Every row, for lists and searches: a row that cannot be read (a value of
  // the wrong kind written by another program) is left out with a log line
  // naming its table and key, so that it never hides the rest of its table.
  std::vector<Row> get() const { return rows(false); }
  // Every row, for the rows a write stands on (the lines of a sale being
  // committed or sent): fails (ReadError naming the table and key) when one
  // cannot be read. The single-row forms below read the same way.
  std::vector<Row> getAllOrFail() const { return rows(true); }
  // None for no row, the row for one; fails (StateError) for more than one.
  std::optional<Row> getSingleOrNull() const {
    std::vector<Row> rows = getAllOrFail();
    if (rows.size() > 1) {
      throw StateError(QStringLiteral("Expected at most one row of \"%1\", got %2").arg(_table->aliasedName()).arg(rows.size()));
    }
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  }
  // Exactly one row; fails (StateError) for none or more.
  Row getSingle() const {
    if (auto row = getSingleOrNull()) return std::move(*row);
    throw StateError(QStringLiteral("Expected one row of \"%1\", got none").arg(_table->aliasedName()));
  }
  // The first row in the statement's order, or none.
  std::optional<Row> getFirstOrNull() const {
    std::vector<Row> rows = (Base::_limit ? *this : Base::limit(1)).getAllOrFail();
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  }

  JoinedSelect join(std::vector<Join> joins) const {
    return JoinedSelect(*_database, *_table, std::move(joins), Base::_where, Base::_order, Base::_limit);
  }

 private:
  friend Base;
  std::vector<Row> rows(bool strict) const {
    std::vector<SqlValue> args;
    const std::string sql = "SELECT * FROM " + detail::fromClause(*_table) + Base::tail(args);
    _database->ensureOpen();
    const std::vector<ResultRow> results = _database->query(sql, args);
    std::vector<Row> out;
    out.reserve(results.size());
    for (const ResultRow& r : results) {
      if (strict) {
        out.push_back(_table->map(r));
      } else if (auto row = _table->mapOrSkip(r)) {
        out.push_back(std::move(*row));
      }
    }
    return out;
  }

  Database* _database;
  const T* _table;
};

template <class T>
SelectStatement<T> Database::select(const T& table) {
  return SelectStatement<T>(*this, table);
}

}  // namespace db
