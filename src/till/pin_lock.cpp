/*
 * Counts wrong PINs and locks PIN entry for kLockMs once kMaxFailures is reached. The count and
 * the lock's wall-clock start go to the key-value store, so they outlast a restart, while the end
 * within this run is kept on a steady timer that clock changes do not move. recordFailure() and
 * the readers of the lock go through lockedUntil(), which also clears a lock that has ended.
 */
#include "till/pin_lock.h"

#include "platform/key_value_store.h"
#include "platform/log.h"

#include <QElapsedTimer>

#include <memory>

namespace till {

namespace {

std::unique_ptr<PinLock>& current() {
  static std::unique_ptr<PinLock> lock;
  return lock;
}

}  // namespace

PinLock::Clock PinLock::systemClock() {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  return {[] { return QDateTime::currentDateTime(); }, [timer] { return timer->elapsed(); }};
}

PinLock::PinLock(Clock clock) : _clock(std::move(clock)) {}

PinLock& PinLock::instance() {
  if (!current()) current() = std::make_unique<PinLock>();
  return *current();
}

void PinLock::restart(Clock clock) { current() = std::make_unique<PinLock>(std::move(clock)); }

// A missing or malformed entry leaves the defaults of Stored in place, field by field.
PinLock::Stored PinLock::read() {
  Stored stored;
  const auto value = platform::KeyValueStore::instance().read(kStoreKey);
  if (!value || !value->is_object()) return stored;
  if (const auto it = value->find("failures"); it != value->end() && it->is_number_integer()) {
    stored.failures = it->get<int>();
  }
  if (const auto it = value->find("lockedAt"); it != value->end() && it->is_number_integer()) {
    stored.lockedAt = it->get<qint64>();
  }
  return stored;
}

void PinLock::write(const Stored& stored) {
  platform::JsonFileStore::Json value{{"failures", stored.failures}};
  if (stored.lockedAt) value["lockedAt"] = *stored.lockedAt;
  saved(platform::KeyValueStore::instance().write(kStoreKey, std::move(value)));
}

void PinLock::clear() {
  _endsAtElapsed.reset();
  saved(platform::KeyValueStore::instance().remove(kStoreKey));
}

void PinLock::saved(bool written) {
  _unsaved = !written;
  // The store keeps the value in memory: the lock holds for this run, and a
  // restart would not find it until it is written.
  if (!written) {
    platform::logLine(QStringLiteral("PinLock: el bloqueo del PIN no se pudo guardar en este equipo; "
                                     "vale en esta ejecución y se vuelve a guardar en el próximo intento"));
  }
}

void PinLock::saveAgain() {
  if (_unsaved) saved(platform::KeyValueStore::instance().save());
}

// Uses the steady end when this run has one. Otherwise it rebuilds that end from the stored start,
// as after a restart.
std::optional<QDateTime> PinLock::lockedUntil() {
  saveAgain();
  const QDateTime now = _clock.now();
  const qint64 elapsed = _clock.elapsedMs();
  if (_endsAtElapsed) {
    if (elapsed < *_endsAtElapsed) return now.addMSecs(*_endsAtElapsed - elapsed);
    // Served in full in this run, whatever the wall clock says.
    clear();
    return std::nullopt;
  }
  Stored stored = read();
  if (!stored.lockedAt) return std::nullopt;
  const qint64 nowMs = now.toMSecsSinceEpoch();
  if (nowMs < *stored.lockedAt) {
    // A lock that starts in the future: the clock was put back. It starts again now.
    stored.lockedAt = nowMs;
    write(stored);
  }
  // A lock stored 60 seconds ago has kLockMs minus 60000 ms left; one restarted just above has the
  // full time.
  const qint64 remaining = *stored.lockedAt + kLockMs - nowMs;
  if (remaining <= 0) {
    clear();
    return std::nullopt;
  }
  _endsAtElapsed = elapsed + remaining;
  return now.addMSecs(remaining);
}

// Asks lockedUntil() first: an attempt during a lock is not counted and does not extend it, and an
// expired lock is cleared so that counting begins afresh.
std::optional<QDateTime> PinLock::recordFailure() {
  if (auto until = lockedUntil()) return until;
  Stored stored = read();
  stored.failures += 1;
  if (stored.failures < kMaxFailures) {
    write(stored);
    return std::nullopt;
  }
  const QDateTime now = _clock.now();
  stored.lockedAt = now.toMSecsSinceEpoch();
  write(stored);
  _endsAtElapsed = _clock.elapsedMs() + kLockMs;
  return now.addMSecs(kLockMs);
}

void PinLock::recordSuccess() { clear(); }

QString PinLock::message(const QDateTime& until) {
  return QStringLiteral("Demasiados PIN incorrectos. El ingreso con PIN está bloqueado hasta las ") +
         until.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('.');
}

}  // namespace till
