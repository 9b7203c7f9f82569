#pragma once

#include <QDateTime>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testsupport {

// Sets the process's local time zone (TZ) for a test and restores it after.
// Qt and SQLite both read TZ, so local-time rules are tested in a zone where
// local time and UTC differ.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) _old = std::string(old);
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (_old) setenv("TZ", _old->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // Seconds east of UTC of a local time in the zone now in force.
  static int offsetNow() { return QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime).offsetFromUtc(); }

 private:
  std::optional<std::string> _old;
};

}  // namespace testsupport
