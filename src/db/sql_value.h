#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <variant>

namespace db {

// The six column types of a table declaration.
enum class ColType { Text, Integer, Real, Boolean, DateTime, Bytes };

// A value as SQLite stores it: NULL, integer, real, text or blob. Values given
// to statements are converted by the storage rules: a flag as 1 or 0, a
// date-time as whole Unix seconds (an invalid date-time as NULL).
class SqlValue {
 public:
  using Storage = std::variant<std::monostate, qint64, double, QString, QByteArray>;

  SqlValue() = default;
  SqlValue(std::nullptr_t) {}
  SqlValue(std::nullopt_t) {}
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  SqlValue(I v) : _v(static_cast<qint64>(v)) {}
  SqlValue(bool v) : _v(qint64(v ? 1 : 0)) {}
  SqlValue(double v) : _v(v) {}
  SqlValue(QString v) : _v(std::move(v)) {}
  SqlValue(const char* v) : _v(QString::fromUtf8(v)) {}
  SqlValue(QByteArray v) : _v(std::move(v)) {}
  SqlValue(const QDateTime& v);
  template <class T>
  SqlValue(const std::optional<T>& v) {
    if (v) *this = SqlValue(*v);
  }

  bool isNull() const { return std::holds_alternative<std::monostate>(_v); }
  bool isInteger() const { return std::holds_alternative<qint64>(_v); }
  bool isReal() const { return std::holds_alternative<double>(_v); }
  bool isText() const { return std::holds_alternative<QString>(_v); }
  bool isBlob() const { return std::holds_alternative<QByteArray>(_v); }

  qint64 integer() const { return std::get<qint64>(_v); }
  double real() const { return std::get<double>(_v); }
  const QString& text() const { return std::get<QString>(_v); }
  const QByteArray& blob() const { return std::get<QByteArray>(_v); }
  const Storage& storage() const { return _v; }

  // A short description for messages: the kind and the value.
  QString describe() const;

  bool operator==(const SqlValue& other) const = default;

 private:
  Storage _v;
};

// Reading rules of stored values (a NULL is handled by the caller). Each
// throws ReadError when the value cannot be read as the type; a flag reads
// every stored value (0 is false, anything else true).
QString readText(const SqlValue& v);
qint64 readInteger(const SqlValue& v);
double readReal(const SqlValue& v);
bool readBoolean(const SqlValue& v);
QDateTime readDateTime(const SqlValue& v);
QByteArray readBytes(const SqlValue& v);

// Whole seconds since the epoch, the fraction dropped (rounded down).
qint64 toUnixSeconds(const QDateTime& v);
// Whole milliseconds since the epoch, rounded down.
qint64 toUnixMillis(const QDateTime& v);

}  // namespace db
