/*
 * Overloads that turn one value of each column type into readable text, for display and not for
 * parsing back.
 */
#include "db/value_text.h"

#include <charconv>
#include <cmath>

namespace db {

QString textForm(const QString& v) { return v; }
QString textForm(qint64 v) { return QString::number(v); }

QString textForm(double v) {
  // Handled first, because the ".0" step below would otherwise extend the "nan" or "inf" that
  // to_chars writes.
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  QString s = QString::fromLatin1(buf, end - buf);
  // to_chars writes 5.0 as "5", which becomes "5.0"; "1e+30" already reads as a real.
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
  return s;
}

QString textForm(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

QString textForm(const QDateTime& v) {
  if (!v.isValid()) return QStringLiteral("null");
  QString s = v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  if (v.timeSpec() == Qt::UTC) s += QLatin1Char('Z');
  return s;
}

QString textForm(const QByteArray& v) {
  QString s = QStringLiteral("[");
  for (qsizetype i = 0; i < v.size(); ++i) {
    if (i) s += QStringLiteral(", ");
    // Unsigned, so that byte 0xFF reads 255 and not -1.
    s += QString::number(static_cast<unsigned char>(v.at(i)));
  }
  return s + QLatin1Char(']');
}

}  // namespace db
