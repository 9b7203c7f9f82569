#include "db/field_ops.h"

#include <limits>

namespace db {

QString shownText(const QString& text) {
  return text.size() <= kShownValueChars ? text : text.left(kShownValueChars) + QStringLiteral("...");
}

QString shownJson(const Json& j) {
  if (j.is_string()) {
    // A long text is cut before it is copied: four bytes at most per character.
    const std::string& s = j.get_ref<const std::string&>();
    const size_t enough = size_t(kShownValueChars) * 4 + 4;
    if (s.size() <= enough) return shownText(QString::fromStdString(j.dump()));
    const QString head = QString::fromUtf8(s.data(), qsizetype(enough)).left(kShownValueChars);
    return QStringLiteral("\"") + head + QStringLiteral("...");
  }
  return shownText(QString::fromStdString(j.dump()));
}

qint64 integerFromJson(const Json& j, const QString& field) {
  if (j.is_number_unsigned() && j.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
    throw ReadError(QStringLiteral("Field \"%1\": %2 does not fit a 64-bit integer").arg(field, shownJson(j)));
  }
  return j.get<qint64>();
}

QDateTime dateTimeFromJson(const Json& j, const QString& field) {
  if (j.is_number_integer()) {
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(integerFromJson(j, field), Qt::LocalTime);
    if (!dt.isValid()) throw ReadError(QStringLiteral("Field \"%1\": %2 is no date-time").arg(field, shownJson(j)));
    return dt;
  }
  return dateTimeFromText(j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString::fromStdString(j.dump()),
                          field);
}

QDateTime dateTimeFromText(const QString& text, const QString& field) {
  QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODate);
  if (!dt.isValid()) {
    // A date alone only: QDate also takes "2024-05-01garbage" as that day.
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid() && text.size() == 10) dt = date.startOfDay(Qt::LocalTime);
  }
  if (!dt.isValid()) throw ReadError(QStringLiteral("Field \"%1\": \"%2\" is no date-time").arg(field, shownText(text)));
  return dt;
}

QByteArray bytesFromJson(const Json& j, const QString& field) {
  if (j.is_binary()) {
    const auto& b = j.get_binary();
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
  }
  if (j.is_array()) {
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(j.size()));
    for (const Json& e : j) {
      if (!e.is_number_integer()) throw ReadError(QStringLiteral("Field \"%1\": a byte list holds a non-integer").arg(field));
      const bool isByte = e.is_number_unsigned() ? e.get<quint64>() <= 255 : (e.get<qint64>() >= 0 && e.get<qint64>() <= 255);
      if (!isByte) throw ReadError(QStringLiteral("Field \"%1\": a byte list holds %2").arg(field, shownJson(e)));
      bytes.append(static_cast<char>(e.get<int>()));
    }
    return bytes;
  }
  throw ReadError(QStringLiteral("Field \"%1\": unexpected JSON value for bytes").arg(field));
}

namespace {
template <class T>
SqlValue valueOf(const Json& object, const ColumnSpec& column) {
  return column.nullable ? SqlValue(fieldFromJson<std::optional<T>>(object, column))
                         : SqlValue(fieldFromJson<T>(object, column));
}
}  // namespace

SqlValue valueFromJson(const Json& object, const ColumnSpec& column) {
  switch (column.type) {
    case ColType::Text: return valueOf<QString>(object, column);
    case ColType::Integer: return valueOf<qint64>(object, column);
    case ColType::Real: return valueOf<double>(object, column);
    case ColType::Boolean: return valueOf<bool>(object, column);
    case ColType::DateTime: return valueOf<QDateTime>(object, column);
    case ColType::Bytes: return valueOf<QByteArray>(object, column);
  }
  return {};
}

}  // namespace db
