#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace db {

// Text forms of values inside the text form of a row or companion: a text
// unchanged, an integer in decimal, a real in its shortest round-trip form
// (a whole number with ".0"), a flag as true/false, a date-time as
// "yyyy-MM-dd HH:mm:ss.zzz" (with "Z" when marked UTC), bytes as "[1, 2]",
// no value as "null".
QString textForm(const QString& v);
QString textForm(qint64 v);
QString textForm(double v);
QString textForm(bool v);
QString textForm(const QDateTime& v);
QString textForm(const QByteArray& v);

template <class T>
QString textForm(const std::optional<T>& v) {
  return v ? textForm(*v) : QStringLiteral("null");
}

}  // namespace db
