#pragma once

#include <QDateTime>
#include <QString>

namespace backend {

// The local calendar date of `time` as year-month-day, month and day in two
// digits; the year in four digits, or as it is with `padYear` false.
QString localDateText(const QDateTime& time, bool padYear = true);

// The catalogue download's time stamp: the local date, a blank and
// hours:minutes:seconds in two digits each (2025-03-07 09:05:00).
QString syncStampText(const QDateTime& time);

}  // namespace backend
