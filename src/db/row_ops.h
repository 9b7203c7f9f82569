#pragma once

// The generic algorithms behind every generated row class and companion. A
// row or companion type R offers `R::Columns::decl()` (its table's
// declaration) and `R::vxVisitFields<Other>(f)`, which calls f with the member
// pointers of R and of Other for each column in column order (a row and its
// companion name their fields alike); everything here derives from those two.
// The visit is a function template rather than a tuple of member pointers:
// a tuple of some forty members costs every file that includes a table a
// noticeable share of its compile time.
#include "db/column_map.h"
#include "db/field_ops.h"
#include "db/field_value.h"
#include "db/integrity_report.h"
#include "db/result_row.h"

#include <cstdint>
#include <utility>

namespace db {

// Calls f(index, field) for every field in column order.
template <class Obj, class F>
void forEachField(Obj&& obj, F&& f) {
  using O = std::remove_cvref_t<Obj>;
  size_t i = 0;
  O::template vxVisitFields<O>([&](auto member, auto) { f(i++, obj.*member); });
}

// Calls f(index, field of a, field of b) for every column, in column order.
template <class A, class B, class F>
void forEachFieldPair(A&& a, B&& b, F&& f) {
  using TA = std::remove_cvref_t<A>;
  using TB = std::remove_cvref_t<B>;
  size_t i = 0;
  TA::template vxVisitFields<TB>([&](auto memberA, auto memberB) { f(i++, a.*memberA, b.*memberB); });
}

template <class R>
const ColumnSpec& columnAt(size_t i) {
  return R::Columns::decl().columns[i];
}

// ---- Rows ----

// Every not-null column, and each nullable column whose value is not null.
template <class Row>
ColumnMap rowToColumns(const Row& row) {
  ColumnMap map;
  forEachField(row, [&](size_t i, const auto& v) {
    if (!isNullField(v)) map.add(columnAt<Row>(i).sqlName, SqlValue(v));
  });
  return map;
}

template <class Row>
Json rowToJson(const Row& row) {
  Json j = Json::object();
  forEachField(row, [&](size_t i, const auto& v) { j[columnAt<Row>(i).fieldName.toStdString()] = jsonOf(v); });
  return j;
}

template <class Row>
Row rowFromJson(const Json& j) {
  if (!j.is_object()) throw ReadError(QStringLiteral("%1: the record is not a JSON object").arg(Row::Columns::decl().rowClass));
  Row row{};
  forEachField(row, [&](size_t i, auto& v) { v = fieldFromJson<std::remove_cvref_t<decltype(v)>>(j, columnAt<Row>(i)); });
  return row;
}

template <class Row>
QString rowToString(const Row& row) {
  QString s = Row::Columns::decl().rowClass + QLatin1Char('(');
  forEachField(row, [&](size_t i, const auto& v) {
    if (i) s += QStringLiteral(", ");
    s += columnAt<Row>(i).fieldName + QStringLiteral(": ") + fieldText(v, columnAt<Row>(i));
  });
  return s + QLatin1Char(')');
}

template <class Row>
bool rowEquals(const Row& a, const Row& b) {
  if (&a == &b) return true;
  bool equal = true;
  forEachFieldPair(a, b, [&](size_t, const auto& x, const auto& y) { equal = equal && fieldEquals(x, y); });
  return equal;
}

template <class Row>
size_t rowHash(const Row& row) {
  size_t seed = 0;
  forEachField(row, [&](size_t, const auto& v) { hashCombine(seed, fieldHash(v)); });
  return seed;
}

// The row reader: each column under `prefix.` + SQL name (no prefix: the name alone).
template <class Row>
Row rowFromResult(const ResultRow& data, const QString& prefix) {
  Row row{};
  const QString p = prefix.isEmpty() ? QString() : prefix + QLatin1Char('.');
  forEachField(row, [&](size_t i, auto& v) {
    const ColumnSpec& c = columnAt<Row>(i);
    const QString key = p + c.sqlName;
    v = readField<std::remove_cvref_t<decltype(v)>>(data.raw(key), c, key);
  });
  return row;
}

// Every column present; a nullable column whose value is null absent.
template <class Companion, class Row>
Companion rowToCompanion(const Row& row) {
  Companion c;
  forEachFieldPair(row, c, [&](size_t, const auto& v, auto& field) {
    using F = typename std::remove_cvref_t<decltype(field)>::value_type;
    if constexpr (IsOptional<F>::value) {
      if (v.has_value()) field = v;
    } else {
      field = v;
    }
  });
  return c;
}

// ---- Companions ----

template <class Companion>
ColumnMap companionToColumns(const Companion& c) {
  ColumnMap map;
  forEachField(c, [&](size_t i, const auto& f) {
    if (f.present()) map.add(columnAt<Companion>(i).sqlName, SqlValue(f.value()));
  });
  return map;
}

template <class Companion>
QString companionToString(const Companion& c) {
  QString s = Companion::Columns::decl().companionClass + QLatin1Char('(');
  forEachField(c, [&](size_t i, const auto& f) {
    const ColumnSpec& col = columnAt<Companion>(i);
    s += col.fieldName + QStringLiteral(": ") +
         (f.present() ? QStringLiteral("Value(") + fieldText(f.value(), col) + QLatin1Char(')')
                      : QStringLiteral("Value.absent()")) +
         QStringLiteral(", ");
  });
  s += QStringLiteral("rowid: ") +
       (c.rowid.present() ? QStringLiteral("Value(") + textForm(c.rowid.value()) + QLatin1Char(')')
                          : QStringLiteral("Value.absent()"));
  return s + QLatin1Char(')');
}

template <class Companion>
bool companionEquals(const Companion& a, const Companion& b) {
  bool equal = true;
  forEachFieldPair(a, b, [&](size_t, const auto& x, const auto& y) {
    if (x.present() != y.present()) equal = false;
    else if (x.present()) equal = equal && fieldEquals(x.value(), y.value());
  });
  return equal;
}

// Converts date-times to Unix seconds for binding. A local date-time costs a
// time-zone lookup, so the last local wall time and its seconds are kept:
// rows written together mostly share their stamps. The wall time alone is no
// key: in the hour repeated when daylight saving ends it names two instants,
// which the date-time's daylight-saving flag tells apart. Use one memo per
// batch, never across an event-loop turn (the time zone may change in between).
class SecondsMemo {
 public:
  SqlValue operator()(const QDateTime& v) {
    if (!v.isValid()) return {};
    if (v.timeSpec() != Qt::LocalTime) return SqlValue(v);
    const qint64 day = v.date().toJulianDay();
    const int ms = v.time().msecsSinceStartOfDay();
    const bool daylight = v.isDaylightTime();
    if (!_has || day != _day || ms != _ms || daylight != _daylight) {
      _has = true;
      _day = day;
      _ms = ms;
      _daylight = daylight;
      _seconds = toUnixSeconds(v);
    }
    return SqlValue(_seconds);
  }

 private:
  bool _has = false;
  qint64 _day = 0;
  int _ms = 0;
  bool _daylight = false;
  qint64 _seconds = 0;
};

template <class T>
SqlValue boundValue(const T& v, SecondsMemo* memo) {
  if constexpr (std::is_same_v<T, QDateTime>) {
    return memo ? (*memo)(v) : SqlValue(v);
  } else if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
    return v ? boundValue(*v, memo) : SqlValue();
  } else {
    return SqlValue(v);
  }
}

// The integrity check and, in the same pass when `values` is given, the
// present values of a write in declaration order appended to `values`, with
// their columns as a bit mask.
template <class Companion>
IntegrityReport checkCompanion(const Companion& c, bool isInserting, std::uint64_t* mask = nullptr,
                               std::vector<SqlValue>* values = nullptr, SecondsMemo* memo = nullptr) {
  IntegrityReport report;
  forEachField(c, [&](size_t i, const auto& f) {
    const ColumnSpec& col = columnAt<Companion>(i);
    if (f.present()) {
      if (!col.nullable && isNullField(f.value())) {
        report.add(col.fieldName, IntegrityReport::kNotNullable);
      } else if (values) {
        *mask |= std::uint64_t(1) << i;
        values->push_back(boundValue(f.value(), memo));
      }
    } else if (isInserting && col.requiredOnInsert()) {
      report.add(col.fieldName, IntegrityReport::kRequired);
    }
  });
  return report;
}

template <class Row>
IntegrityReport checkRow(const Row& row, bool isInserting) {
  IntegrityReport report;
  forEachField(row, [&](size_t i, const auto& v) {
    const ColumnSpec& col = columnAt<Row>(i);
    if (isNullField(v) && isInserting && col.requiredOnInsert()) report.add(col.fieldName, IntegrityReport::kRequired);
  });
  return report;
}

}  // namespace db
