/*
 * Builds date and time texts from a moment's local-time parts, zero-padding them by hand, with
 * syncStampText adding the clock to localDateText's date.
 */
#include "backend/sync/date_text.h"

namespace backend {
namespace {

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QString localDateText(const QDateTime& time, bool padYear) {
  const QDate date = time.toLocalTime().date();
  // The year 987 gives "0987" padded and "987" unpadded.
  const QString year = padYear ? QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))
                               : QString::number(date.year());
  return year + u'-' + two(date.month()) + u'-' + two(date.day());
}

QString syncStampText(const QDateTime& time) {
  const QTime clock = time.toLocalTime().time();
  return localDateText(time) + u' ' + two(clock.hour()) + u':' + two(clock.minute()) + u':' + two(clock.second());
}

}  // namespace backend
