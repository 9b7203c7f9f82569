/*
 * Converts between stored SQLite values and Qt or C++ types. Each reader tries the stored kinds it
 * accepts and otherwise throws ReadError with the text from describe(), so the message shows the
 * offending value. Date-times pass through whole Unix seconds in both directions, which drops
 * fractions of a second.
 */
#include "db/sql_value.h"

#include "db/errors.h"
#include "db/value_text.h"

#include <cmath>
#include <limits>

namespace db {

SqlValue::SqlValue(const QDateTime& v) {
  // An invalid date-time leaves the variant in its default monostate, which is NULL.
  if (v.isValid()) _v = toUnixSeconds(v);
}

QString SqlValue::describe() const {
  return std::visit(
      [](const auto& x) -> QString {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>) return QStringLiteral("NULL");
        else if constexpr (std::is_same_v<X, qint64>) return QStringLiteral("integer %1").arg(x);
        else if constexpr (std::is_same_v<X, double>) return QStringLiteral("real ") + textForm(x);
        else if constexpr (std::is_same_v<X, QString>) return QStringLiteral("text \"%1\"").arg(x);
        else return QStringLiteral("blob of %1 bytes").arg(x.size());
      },
      _v);
}

QString readText(const SqlValue& v) {
  if (v.isText()) return v.text();
  if (v.isInteger()) return QString::number(v.integer());
  if (v.isReal()) return textForm(v.real());
  if (v.isBlob()) return QString::fromUtf8(v.blob());
  throw ReadError(QStringLiteral("Cannot read %1 as text").arg(v.describe()));
}

qint64 readInteger(const SqlValue& v) {
  if (v.isInteger()) return v.integer();
  if (v.isReal()) {
    const double d = std::trunc(v.real());
    // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2. The upper bound is exclusive
    // because 2^63 itself does not fit a qint64; NaN, infinities and values out of range fall
    // through to the throw.
    if (std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) return static_cast<qint64>(d);
  } else if (v.isText()) {
    bool ok = false;
    // The whole trimmed text must be a decimal integer: " 42 " gives 42, while "4.5" is refused.
    const qint64 n = v.text().trimmed().toLongLong(&ok, 10);
    if (ok) return n;
  }
  throw ReadError(QStringLiteral("Cannot read %1 as an integer").arg(v.describe()));
}

double readReal(const SqlValue& v) {
  if (v.isReal()) return v.real();
  if (v.isInteger()) return static_cast<double>(v.integer());
  throw ReadError(QStringLiteral("Cannot read %1 as a real").arg(v.describe()));
}

bool readBoolean(const SqlValue& v) {
  // 0 is false; any other stored value is true (a number by its value, so
  // 0.5 is true; a text that reads as a number likewise; any other text).
  if (v.isInteger()) return v.integer() != 0;
  if (v.isReal()) return v.real() != 0.0;
  if (v.isText()) {
    bool ok = false;
    const double number = v.text().trimmed().toDouble(&ok);
    // "0.0" is false; "no" and even an empty text fail to parse and so are true.
    return !ok || number != 0.0;
  }
  return true;
}

QDateTime readDateTime(const SqlValue& v) { return QDateTime::fromSecsSinceEpoch(readInteger(v), Qt::LocalTime); }

QByteArray readBytes(const SqlValue& v) {
  if (v.isBlob()) return v.blob();
  if (v.isText()) {
    const QString& s = v.text();
    QByteArray bytes(s.size(), '\0');
    // Keeps the low byte of each UTF-16 unit, so characters up to U+00FF map to one byte of the
    // same value.
    for (qsizetype i = 0; i < s.size(); ++i) bytes[i] = static_cast<char>(s.at(i).unicode() & 0xFF);
    return bytes;
  }
  throw ReadError(QStringLiteral("Cannot read %1 as bytes").arg(v.describe()));
}

namespace {
qint64 floorDiv(qint64 a, qint64 b) {
  qint64 q = a / b;
  // C++ division rounds toward zero, so a negative inexact quotient is lowered by one: -1500 /
  // 1000 gives -1 and becomes -2. Times before 1970 thus round down like later ones.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
}  // namespace

qint64 toUnixSeconds(const QDateTime& v) { return floorDiv(v.toMSecsSinceEpoch(), 1000); }
qint64 toUnixMillis(const QDateTime& v) { return v.toMSecsSinceEpoch(); }

}  // namespace db
