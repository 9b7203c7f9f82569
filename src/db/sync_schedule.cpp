/*
 * Reads and writes a company's synchronisation period and last-sync time, tolerating the several
 * forms in which they may be stored. The database readers fetch each value as text and pass it to
 * the parsing functions, which need no database. The time may be seconds, milliseconds or a date
 * text: recordSync stores seconds while the rewrite in readLastSync stores milliseconds, and the
 * size of the number tells them apart.
 */
#include "db/sync_schedule.h"

#include "db/app_database.h"
#include "platform/log.h"

namespace db {

int SyncSchedule::intervalMinutesFrom(const std::optional<QString>& stored) {
  if (!stored) return kDefaultIntervalMinutes;
  bool ok = false;
  const qint64 minutes = stored->trimmed().toLongLong(&ok);
  // 1 and 35791 are both accepted; 0, 35792 and "abc" give the default.
  if (!ok || minutes < 1 || minutes > kMaxIntervalMinutes) return kDefaultIntervalMinutes;
  return static_cast<int>(minutes);
}

std::optional<QDateTime> SyncSchedule::lastSyncFrom(const QString& stored) {
  const QString t = stored.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 n = t.toLongLong(&ok);
  if (ok) {
    // 1700000000000 is taken as milliseconds and 1700000000 as seconds, and both give the same
    // instant.
    if (n >= kMillisecondsFrom) return QDateTime::fromMSecsSinceEpoch(n);
    if (n <= -kMillisecondsFrom) return std::nullopt;  // no sensible time; n * 1000 could overflow
    return QDateTime::fromMSecsSinceEpoch(n * 1000);
  }
  const QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  // Changes only the representation to local time; the instant stays the same.
  return parsed.toLocalTime();
}

int SyncSchedule::readIntervalMinutes(AppDatabase& database, const QString& empresa) {
  const auto row = database.rawSelectSingleOrNull(
      QStringLiteral("SELECT CAST(intervalo_sync AS TEXT) AS intervalo_sync FROM parametros WHERE empresa = ? LIMIT 1"),
      {empresa}, {&database.parametros()});
  if (!row) return kDefaultIntervalMinutes;
  // A NULL arrives as an empty optional and gives the default period, like a missing row.
  return intervalMinutesFrom(row->readNullable<QString>(QStringLiteral("intervalo_sync")));
}

std::optional<QDateTime> SyncSchedule::readLastSync(AppDatabase& database, const QString& empresa) {
  try {
    // strftime(..., 'utc') takes the text as local time and gives its UTC seconds.
    database.rawExecute(QStringLiteral("UPDATE parametros SET updated_sync = "
                                       "CAST(strftime('%s', updated_sync, 'utc') AS INTEGER) * 1000 "
                                       "WHERE empresa = ? AND typeof(updated_sync) = 'text' "
                                       "AND updated_sync LIKE '____-__-__%' "
                                       "AND strftime('%s', updated_sync, 'utc') IS NOT NULL"),
                        {empresa});
  } catch (const DbError& e) {
    platform::logLine(QStringLiteral("[SYNC SERVICE] No se pudo normalizar updated_sync: ") + e.message());
  }
  const auto row = database.rawSelectSingleOrNull(
      QStringLiteral("SELECT CAST(updated_sync AS TEXT) AS updated_sync_txt FROM parametros WHERE empresa = ? LIMIT 1"),
      {empresa}, {&database.parametros()});
  if (!row) return std::nullopt;
  const QString text = row->readNullable<QString>(QStringLiteral("updated_sync_txt")).value_or(QString()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  const auto time = lastSyncFrom(text);
  if (!time) platform::logLine(QStringLiteral("[SYNC SERVICE] updated_sync en formato no soportado: ") + text);
  return time;
}

bool SyncSchedule::recordSync(AppDatabase& database, const QString& empresa, const QDateTime& time) {
  const ParametrosTable& parametros = database.parametros();
  ParametrosCompanion c;
  c.updatedSync = time;
  // The companion sets one field, so the row's other columns keep their values; the count of
  // updated rows shows whether the company has a row.
  return database.update(parametros, parametros.empresa.eq(empresa), c) > 0;
}

}  // namespace db
