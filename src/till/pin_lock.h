#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace till {

// The lock of the offline PIN login: five wrong PINs in a row lock it for
// 60 seconds. The count and the start of a lock are kept in the key-value
// store, so a restart of the program neither forgets nor shortens a lock.
//
// The wall clock of the till can be changed by whoever sits at it, so a lock
// seen in this run ends by the monotonic clock, whatever the wall clock does;
// a stored lock that starts in the future (the clock was put back) starts
// again from now, and one read after a restart never lasts more than the
// 60 seconds.
//
// A count or lock that cannot be written to the store's file (a full disk) is
// kept for the run all the same, logged, and written again at the next
// attempt.
class PinLock {
 public:
  static constexpr int kMaxFailures = 5;
  static constexpr qint64 kLockMs = 60'000;
  static constexpr const char* kStoreKey = "offline_pin_lock";

  struct Clock {
    std::function<QDateTime()> now;     // the wall clock
    std::function<qint64()> elapsedMs;  // monotonic milliseconds of this run
  };
  static Clock systemClock();

  explicit PinLock(Clock clock = systemClock());

  // The lock of this run of the program.
  static PinLock& instance();
  // Starts a new run's lock over the stored state (tests: a restart, a clock).
  static void restart(Clock clock = systemClock());

  // When PIN login is locked: the wall-clock time it opens again.
  std::optional<QDateTime> lockedUntil();
  // A wrong PIN. Returns the end of the lock when this one locks (or one already holds).
  std::optional<QDateTime> recordFailure();
  // A PIN login went through: the count starts again.
  void recordSuccess();

  // "... bloqueado hasta las HH:mm:ss."
  static QString message(const QDateTime& until);

 private:
  struct Stored {
    int failures = 0;
    std::optional<qint64> lockedAt;  // ms since the epoch
  };
  static Stored read();
  void write(const Stored& stored);
  void clear();
  // Notes whether the store's file took the last change.
  void saved(bool written);
  // A change that the file did not take is written again.
  void saveAgain();

  Clock _clock;
  std::optional<qint64> _endsAtElapsed;  // a lock seen in this run ends here (monotonic)
  bool _unsaved = false;                 // the store's file lags behind the count or lock
};

}  // namespace till
