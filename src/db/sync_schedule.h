#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace db {

class AppDatabase;

// What the background synchronisation keeps in the company's `parametros` row:
// its period (`intervalo_sync`, minutes) and the time of the last complete
// cycle (`updated_sync`).
class SyncSchedule {
 public:
  static constexpr int kDefaultIntervalMinutes = 25;
  // The longest period a timer can hold (its interval is an int of milliseconds).
  static constexpr int kMaxIntervalMinutes = 35791;
  // Integers from here up are milliseconds since the Unix epoch, below it seconds.
  static constexpr qint64 kMillisecondsFrom = 1000000000000LL;

  // The period in minutes from the stored value's text: a decimal integer
  // is used as it stands, anything else (no row, NULL, an unparsable text)
  // gives 25. A period below one minute would run the cycles back to back, and
  // one beyond kMaxIntervalMinutes would overflow the timer: both give 25.
  static int intervalMinutesFrom(const std::optional<QString>& stored);

  // The last-synchronisation time from the stored value's text (trimmed): a
  // decimal integer is milliseconds when it is at least 10^12, else seconds; any
  // other text is read as an ISO 8601 date or date-time (local time unless it
  // carries "Z" or an offset). Empty or unreadable: none.
  static std::optional<QDateTime> lastSyncFrom(const QString& stored);

  // The period of the company, read with
  // "SELECT intervalo_sync FROM parametros WHERE empresa = ? LIMIT 1".
  // Fails (DbError) only when the statement fails.
  static int readIntervalMinutes(AppDatabase& database, const QString& empresa);

  // The last-synchronisation time of the company; none when the company has
  // no row or the value is empty or unreadable (then the cycle downloads the
  // whole catalogue). An older row may hold a date text ("2024-05-01 10:00:00"):
  // it is first rewritten in place as milliseconds, reading the text as local
  // time like every other date text here. A failed rewrite is logged and the
  // value is read as it stands. Fails (DbError) only when the read fails.
  static std::optional<QDateTime> readLastSync(AppDatabase& database, const QString& empresa);

  // Sets `updated_sync` alone to `time` (stored as whole seconds). False when
  // the company has no row: nothing is written then.
  static bool recordSync(AppDatabase& database, const QString& empresa, const QDateTime& time);
};

}  // namespace db
