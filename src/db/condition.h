#pragma once

#include "db/sql_value.h"

#include <QString>

#include <string>
#include <vector>

namespace db {

// A boolean SQL expression over column objects; the values it compares with
// are bound as arguments, never written into the text.
class Condition {
 public:
  Condition(std::string sql, std::vector<SqlValue> args = {}) : _sql(std::move(sql)), _args(std::move(args)) {}

  // A condition that no row satisfies (an IN over an empty list).
  static Condition never() { return Condition("0"); }

  const std::string& sql() const { return _sql; }
  const std::vector<SqlValue>& args() const { return _args; }

  friend Condition operator&&(const Condition& a, const Condition& b) { return join(a, " AND ", b); }
  friend Condition operator||(const Condition& a, const Condition& b) { return join(a, " OR ", b); }

 private:
  static Condition join(const Condition& a, const char* op, const Condition& b) {
    std::vector<SqlValue> args = a._args;
    args.insert(args.end(), b._args.begin(), b._args.end());
    return Condition("(" + a._sql + op + b._sql + ")", std::move(args));
  }

  std::string _sql;
  std::vector<SqlValue> _args;
};

// One term of ORDER BY.
struct OrderingTerm {
  std::string sql;
  bool descending = false;
};

// A typed SQL expression: a column, or a column cast to text.
template <class T>
class Expression {
 public:
  explicit Expression(std::string sql) : _sql(std::move(sql)) {}

  const std::string& sql() const { return _sql; }

  Condition eq(const T& value) const { return compare(" = ", value); }
  Condition eq(const Expression<T>& other) const { return Condition(_sql + " = " + other._sql); }
  Condition gt(const T& value) const { return compare(" > ", value); }
  Condition ge(const T& value) const { return compare(" >= ", value); }
  Condition lt(const T& value) const { return compare(" < ", value); }
  Condition le(const T& value) const { return compare(" <= ", value); }
  // "IS NOT ?": true also where the column is NULL.
  Condition isNot(const T& value) const { return compare(" IS NOT ", value); }
  Condition isNull() const { return Condition(_sql + " IS NULL"); }
  Condition isNotNull() const { return Condition(_sql + " IS NOT NULL"); }
  // An empty list matches no row.
  Condition isIn(const std::vector<T>& values) const {
    if (values.empty()) return Condition::never();
    std::string sql = _sql + " IN (";
    std::vector<SqlValue> args;
    args.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      sql += i ? ", ?" : "?";
      args.emplace_back(values[i]);
    }
    return Condition(sql + ")", std::move(args));
  }
  // NOT IN: an empty list matches every row.
  Condition notIn(const std::vector<T>& values) const {
    if (values.empty()) return Condition("1");
    const Condition in = isIn(values);
    return Condition("NOT " + in.sql(), in.args());
  }
  // LIKE with the caller's pattern ("%" signs included), no escape character.
  Condition like(const QString& pattern) const { return Condition(_sql + " LIKE ?", {SqlValue(pattern)}); }
  Expression<QString> castText() const { return Expression<QString>("CAST(" + _sql + " AS TEXT)"); }

  OrderingTerm asc() const { return {_sql, false}; }
  OrderingTerm desc() const { return {_sql, true}; }

 private:
  Condition compare(const char* op, const T& value) const { return Condition(_sql + op + "?", {SqlValue(value)}); }

  std::string _sql;
};

}  // namespace db
