#include "program.h"

#include "already_open_notice.h"
#include "instance_lock.h"
#include "log_line.h"
#include "main_window.h"
#include "quit_signals.h"
#include "runner/printers/backend_choice.h"
#include "runner/printers/printers_channel.h"

#include "platform/regular_expression_jit.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#ifdef _WIN32
#include "win32/com_apartment.h"
#include "win32/command_line.h"
#include "win32/console.h"
#include "win32/running_mark.h"
#include "win32/session_end.h"
#include "win32/system_theme.h"
#include "win32/window_forward.h"

#include <windows.h>
#endif

namespace runner {

namespace {

constexpr std::chrono::seconds kJobsAtExitTimeout{10};

// What the one-copy check makes of this start, until the user closes it. A
// second copy (or one that may be) also brings the running copy's window
// forward where the platform lets a program do that. Whether the user chose
// to go on (the notice of a start without locks asks).
bool showNotice(AlreadyOpenNotice::Cause cause, const std::vector<InstanceLock::Obstacle>& found = {}) {
#ifdef _WIN32
  if (cause != AlreadyOpenNotice::Cause::Unguarded) win32::bringWindowForward(windowTitle().toStdWString());
  const bool dark = !win32::appsUseLightTheme().value_or(true);
#else
  const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
#endif
  AlreadyOpenNotice notice(dark, cause, found);
  // What the start tells the user is in the log too.
  const auto* detail = notice.findChild<QLabel*>(QStringLiteral("alreadyOpenDetail"));
  logLine("[Runner] " + notice.accessibleName().toStdString() + ' ' + (detail ? detail->text().toStdString() : ""));
#ifdef _WIN32
  win32::applySystemTheme(reinterpret_cast<HWND>(notice.winId()));
#endif
  return notice.exec() == QDialog::Accepted;
}

// What the program does at its end, after the module's own steps: calls still
// waiting for the print system are answered now, while the module is still
// there, and start no job; a ticket sent just before the window closed is
// still handed over whole. A thread the print system holds is left to it: it
// owns its data and answers nothing any more.
void finishPrintJobs() {
  printers::closePrintersChannel();
  printers::waitForRunningJobs(kJobsAtExitTimeout);
}

#ifdef _WIN32
// The end of the Windows session is the program's quit (MainWindow::quit), as
// a close of the window and the end signals are (win32/session_end.h). Qt's own handling of the session's
// end then emits aboutToQuit, with the stores and the print jobs, before
// Windows is answered.
#if !QT_CONFIG(sessionmanager)
#error "Qt without session management does not finish the quit at the end of a Windows session"
#endif
// Beyond the quit's own longest wait (a post's time-out, 90 s): the quit
// ends first, and this bound only keeps a quit that never ends from holding
// the session. Windows may end the program sooner (its own time-out, or the
// user's "end now").
constexpr std::chrono::seconds kSessionEndBound{120};

class SessionEndFilter : public QAbstractNativeEventFilter {
 public:
  explicit SessionEndFilter(MainWindow* window)
      : _end({.startQuit = [window] { QMetaObject::invokeMethod(window, &MainWindow::quit, Qt::QueuedConnection); },
              .runUntilQuit =
                  [](std::chrono::milliseconds bound) {
                    // Every event loop ends when the application quits.
                    QEventLoop loop;
                    bool late = false;
                    QTimer::singleShot(bound, &loop, [&] {
                      late = true;
                      loop.quit();
                    });
                    loop.exec();
                    return !late;
                  }},
             kSessionEndBound) {}

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
    if (eventType != "windows_generic_MSG" || !message) return false;
    LRESULT answer = 0;
    if (!_end.handle(*static_cast<const MSG*>(message), &answer)) return false;
    *result = answer;
    return true;
  }

 private:
  win32::SessionEnd _end;
};
#endif

}  // namespace

std::vector<std::filesystem::path> instanceLockFiles() {
  // The documents folder as the module finds it for its key-value store and
  // its database.
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QDir::homePath();
  const QDir folder(documents);
  std::vector<std::filesystem::path> files;
  for (const QString& file : {folder.filePath(QStringLiteral("vextoradesktop/vextoradesktop.lock")),
                              folder.filePath(QStringLiteral("vextoradesktop.lock"))}) {
#ifdef _WIN32
    files.emplace_back(QDir::toNativeSeparators(file).toStdWString());
#else
    files.emplace_back(QFile::encodeName(file).toStdString());
#endif
  }
  return files;
}

QString windowTitle(const QString& version, const QString& buildNumber) {
  return QStringLiteral("Vextora Desktop v%1 (%2)").arg(version, buildNumber);
}

QString windowTitle() { return windowTitle(QStringLiteral(VX_VERSION), QStringLiteral(VX_BUILD_NUMBER)); }

QStringList argumentsAfterProgramName(int argc, char** argv) {
  QStringList arguments;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  for (const std::string& argument : win32::collectCommandLineArguments()) {
    arguments << QString::fromStdString(argument);
  }
#else
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
#endif
  return arguments;
}

void registerProgramChannels() { printers::registerPrintersChannel(printers::configuredPrinterBackend()); }

int runProgram(int argc, char** argv, const EntryPoint& entry) {
  platform::keepRegularExpressionsOffTheJit();
#ifdef _WIN32
  win32::attachConsole();
  // Before anything else, and to the process's end: the installer changes no
  // file of a copy that runs, a second start's notice included.
  if (const std::string why = win32::holdRunningMark(); !why.empty()) {
    logLine("[Runner] the installer cannot see that the program runs: " + why);
  }
  win32::ComApartment com;
#endif
  // The application takes its own options (-platform, -style, ...) out of argv
  // first; the module gets the rest.
  std::optional<QApplication> ownApp;
  if (!QCoreApplication::instance()) ownApp.emplace(argc, argv);
  const QStringList arguments = argumentsAfterProgramName(argc, argv);

  // Once per user, checked before the module reads any of its files. Held
  // until the program ends, the jobs handed over at the end included.
  const InstanceLock lock = InstanceLock::acquireAll(instanceLockFiles());
  if (lock.state() == InstanceLock::State::HeldElsewhere) {
    showNotice(AlreadyOpenNotice::Cause::OpenElsewhere);
    return 0;
  }
  // Whether another copy runs cannot be told (a full disk, no descriptors
  // left; something in a lock file's place, another account's lock file, a
  // folder closed to this account): this start keeps out of the stores as a
  // second copy would, says what it found and where, and the next start,
  // once that has passed or been cleared, runs.
  if (lock.state() == InstanceLock::State::Uncertain) {
    logLine("[Runner] cannot tell whether the program is open already: " + lock.reason());
    showNotice(AlreadyOpenNotice::Cause::CannotTell, lock.obstacles());
    return 1;
  }
  // No lock file can be made where the stores live (their folders cannot be
  // written, or are missing): this does not keep the till from working, and
  // no copy can write those stores either, so there is nothing to protect.
  // Where the stores' file system has no locks, they can be written, and a
  // second copy would not be stopped: every such start says so once, before
  // the module runs (any start may be that second copy), and runs or ends
  // with 0, as the user chooses.
  if (lock.state() == InstanceLock::State::Unavailable || lock.state() == InstanceLock::State::Unguarded) {
    logLine("[Runner] the one-copy check is off: " + lock.reason());
  }
  if (lock.state() == InstanceLock::State::Unguarded &&
      !showNotice(AlreadyOpenNotice::Cause::Unguarded, lock.obstacles())) {
    logLine("[Runner] closed at the user's choice before the window showed");
    return 0;
  }

  auto window = std::make_unique<MainWindow>();
  if (!window->createNative()) return 1;
  registerProgramChannels();
  MainWindow* shown = window.get();
  // The end signals are a quit like a close of the window.
  QuitSignals quitSignals([shown] { shown->quit(); });
  if (!entry || !entry(shown, arguments, [shown] { shown->show(); })) return 1;
  // After the module's own steps at quit, which it connected in its start.
  const QMetaObject::Connection atQuit = QObject::connect(qApp, &QCoreApplication::aboutToQuit, &finishPrintJobs);
#ifdef _WIN32
  SessionEndFilter sessionEnd(shown);
  qApp->installNativeEventFilter(&sessionEnd);
#endif
  const int code = QApplication::exec();
  // The quit's stores ran; the window, the module and the application still
  // go: a further end signal does not cut that short.
  quitSignals.ignoreToTheEnd();
  QObject::disconnect(atQuit);
  return code;
}

}  // namespace runner
