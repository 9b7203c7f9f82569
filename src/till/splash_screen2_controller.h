#pragma once

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <memory>

namespace db {
class AppDatabase;
}

namespace till {

// The data-loading step after every way into a cashier's session: reads the
// products, categories and open sale once, writes a debug trace, waits one
// second and replaces the page with the tab shell. Registered under
// "splash_screen2_controller"; its registration starts the step.
class SplashScreen2Controller : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "splash_screen2_controller";
  static constexpr const char* kLogFile = "splash2_debug.log";
  // The debug log rolls over at this size; the previous file is kept as
  // "splash2_debug.log.1" (one only).
  static constexpr qint64 kLogRollBytes = 2 * 1024 * 1024;

  explicit SplashScreen2Controller(std::shared_ptr<db::AppDatabase> database);

  // The step is running.
  bool isLoading = false;
  // The last run stopped on a failed read: what failed (empty otherwise).
  QString failure;

  // Called once by the service locator at registration: starts goToFullApp.
  void onStart();
  // The data-loading step; never fails outward. True when the shell was opened.
  QCoro::Task<bool> goToFullApp();
  // After a failed read: runs the step again.
  void retry();
  // After a failed read (or a database that could not be opened): logs out
  // (till::logOut) to the welcome page with the login page on it.
  static void backToLogin();

  // Appends "<local date time> <text>" to the debug log (rolled over at
  // kLogRollBytes); failures are ignored.
  static void _log(const QString& text);
  // The debug log file: the debug-log folder setting, else the documents folder.
  static QString logFilePath();

  // The wait before the shell opens (tests shorten it).
  static void setPauseMs(int ms);

 signals:
  void changed();
  void finished(bool opened);

 private:
  std::shared_ptr<db::AppDatabase> _database;
};

}  // namespace till
