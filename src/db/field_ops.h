#pragma once

// Per-field operations shared by every generated row and companion: binding,
// reading, JSON, text form, equality and hash.
#include "db/column_schema.h"
#include "db/errors.h"
#include "db/sql_value.h"
#include "db/value_text.h"

#include <QHash>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <optional>

namespace db {

using Json = nlohmann::ordered_json;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// True for a value that is stored as NULL.
template <class T>
bool isNullField(const T& v) {
  if constexpr (IsOptional<T>::value) {
    return !v.has_value() || isNullField(*v);
  } else if constexpr (std::is_same_v<T, QDateTime>) {
    return !v.isValid();
  } else {
    return false;
  }
}

// ---- Reading a stored value as a field (the column's NULL rule applies) ----
template <class T>
T readBase(const SqlValue& v) {
  if constexpr (std::is_same_v<T, QString>) return readText(v);
  else if constexpr (std::is_same_v<T, qint64>) return readInteger(v);
  else if constexpr (std::is_same_v<T, double>) return readReal(v);
  else if constexpr (std::is_same_v<T, bool>) return readBoolean(v);
  else if constexpr (std::is_same_v<T, QDateTime>) return readDateTime(v);
  else if constexpr (std::is_same_v<T, QByteArray>) return readBytes(v);
  else static_assert(sizeof(T) == 0, "not a field type");
}

template <class T>
T readField(const SqlValue& v, const ColumnSpec& column, const QString& key) {
  if constexpr (IsOptional<T>::value) {
    if (v.isNull()) return std::nullopt;
    try {
      return readBase<typename T::value_type>(v);
    } catch (const ReadError& e) {
      throw ReadError(QStringLiteral("Column \"%1\": %2").arg(key, e.message()));
    }
  } else {
    if (v.isNull()) throw ReadError(QStringLiteral("Column \"%1\" is not nullable but read NULL").arg(key));
    try {
      return readBase<T>(v);
    } catch (const ReadError& e) {
      throw ReadError(QStringLiteral("Column \"%1\": %2").arg(key, e.message()));
    }
  }
}

// ---- JSON ----
template <class T>
Json jsonOf(const T& v) {
  if constexpr (IsOptional<T>::value) {
    return v ? jsonOf(*v) : Json(nullptr);
  } else if constexpr (std::is_same_v<T, QString>) {
    return v.toStdString();
  } else if constexpr (std::is_same_v<T, QDateTime>) {
    return v.isValid() ? Json(toUnixMillis(v)) : Json(nullptr);
  } else if constexpr (std::is_same_v<T, QByteArray>) {
    Json a = Json::array();
    for (char c : v) a.push_back(static_cast<unsigned char>(c));
    return a;
  } else {
    return Json(v);
  }
}

// A value as a failure message shows it: at most kShownValueChars characters
// of its text, "..." after a cut. Records hold customers' personal data, and
// a value may be megabytes long.
inline constexpr qsizetype kShownValueChars = 200;
QString shownText(const QString& text);
QString shownJson(const Json& j);

// A whole number of JSON as a 64-bit integer; fails (ReadError) for one
// beyond it (nlohmann keeps those up to 2^64 - 1 as unsigned).
qint64 integerFromJson(const Json& j, const QString& field);
QDateTime dateTimeFromJson(const Json& j, const QString& field);
// A date-time field given as text: an ISO-8601 date-time (local without a
// zone) or date alone; fails with ReadError.
QDateTime dateTimeFromText(const QString& text, const QString& field);
QByteArray bytesFromJson(const Json& j, const QString& field);

template <class T>
T baseFromJson(const Json& j, const QString& field) {
  auto wrongKind = [&]() {
    return ReadError(QStringLiteral("Field \"%1\": unexpected JSON value %2").arg(field, shownJson(j)));
  };
  if constexpr (std::is_same_v<T, QString>) {
    if (!j.is_string()) throw wrongKind();
    return QString::fromStdString(j.get<std::string>());
  } else if constexpr (std::is_same_v<T, qint64>) {
    if (!j.is_number_integer()) throw wrongKind();
    return integerFromJson(j, field);
  } else if constexpr (std::is_same_v<T, double>) {
    if (!j.is_number()) throw wrongKind();
    const double d = j.get<double>();
    if (!std::isfinite(d)) throw ReadError(QStringLiteral("Field \"%1\": %2 is no finite number").arg(field, shownJson(j)));
    return d;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) throw wrongKind();
    return j.get<bool>();
  } else if constexpr (std::is_same_v<T, QDateTime>) {
    return dateTimeFromJson(j, field);
  } else {
    return bytesFromJson(j, field);
  }
}

// A missing key or null gives none; for a field of a not-null column that fails.
template <class T>
T fieldFromJson(const Json& object, const ColumnSpec& column) {
  const std::string key = column.fieldName.toStdString();
  const auto it = object.find(key);
  const bool none = it == object.end() || it->is_null();
  if constexpr (IsOptional<T>::value) {
    if (none) return std::nullopt;
    return baseFromJson<typename T::value_type>(*it, column.fieldName);
  } else {
    if (none) throw ReadError(QStringLiteral("Field \"%1\" is required but missing or null").arg(column.fieldName));
    return baseFromJson<T>(*it, column.fieldName);
  }
}

// The value `column` of a downloaded record is written with: the field read
// by the rules above (fieldFromJson), bound as toCompanion and a write bind
// it (NULL for an absent nullable field).
SqlValue valueFromJson(const Json& object, const ColumnSpec& column);

// ---- Equality and hash ----
template <class T>
bool fieldEquals(const T& a, const T& b) {
  if constexpr (IsOptional<T>::value) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || fieldEquals(*a, *b);
  } else if constexpr (std::is_same_v<T, QDateTime>) {
    if (a.isValid() != b.isValid()) return false;
    return !a.isValid() || (a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch() && a.timeSpec() == b.timeSpec());
  } else {
    return a == b;  // reals by value: NaN equals nothing, 0.0 equals -0.0
  }
}

template <class T>
size_t fieldHash(const T& v) {
  if constexpr (IsOptional<T>::value) {
    return v ? fieldHash(*v) : 0x9e3779b9u;
  } else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QByteArray>) {
    return qHash(v);
  } else if constexpr (std::is_same_v<T, QDateTime>) {
    return v.isValid() ? std::hash<qint64>()(v.toMSecsSinceEpoch()) ^ static_cast<size_t>(v.timeSpec()) : 1;
  } else if constexpr (std::is_same_v<T, double>) {
    return v == 0.0 ? 0 : std::hash<double>()(v);
  } else {
    return std::hash<T>()(v);
  }
}

inline void hashCombine(size_t& seed, size_t h) { seed ^= h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); }

// The value's text form, or "***" for a masked column.
template <class T>
QString fieldText(const T& v, const ColumnSpec& column) {
  if (column.masked) return QStringLiteral("***");
  return textForm(v);
}

}  // namespace db
