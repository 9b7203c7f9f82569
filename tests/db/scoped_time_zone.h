#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <ctime>
#include <optional>

namespace testsupport {

// Sets the process's local time zone (TZ) for a test and restores it after.
// Qt and SQLite both read TZ, so local-time rules are tested in a zone where
// local time and UTC differ. Windows's C runtime reads only the POSIX form
// without rules and with a name of three letters ("IST-5:30", "ECT5"; neither
// "Asia/Kolkata" nor "CEST-2" is understood there), which Linux reads the
// same way.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (qEnvironmentVariableIsSet("TZ")) _old = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
  }
  ~ScopedTimeZone() {
    if (_old) qputenv("TZ", *_old);
    else qunsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // Seconds east of UTC of a local time in the zone now in force.
  static int offsetNow() { return QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime).offsetFromUtc(); }

 private:
  std::optional<QByteArray> _old;
};

}  // namespace testsupport
