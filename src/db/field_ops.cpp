#include "db/field_ops.h"

namespace db {

QDateTime dateTimeFromJson(const Json& j, const QString& field) {
  if (j.is_number_integer()) return QDateTime::fromMSecsSinceEpoch(j.get<qint64>(), Qt::LocalTime);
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
  if (!dt.isValid()) throw ReadError(QStringLiteral("Field \"%1\": \"%2\" is no date-time").arg(field, text));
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
      bytes.append(static_cast<char>(e.get<int>() & 0xFF));
    }
    return bytes;
  }
  throw ReadError(QStringLiteral("Field \"%1\": unexpected JSON value for bytes").arg(field));
}

}  // namespace db
