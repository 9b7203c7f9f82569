#include "program.h"

#include "already_open_notice.h"
#include "instance_lock.h"
#include "main_window.h"
#include "quit_signals.h"
#include "runner/printers/backend_choice.h"
#include "runner/printers/printers_channel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#ifdef _WIN32
#include "win32/com_apartment.h"
#include "win32/command_line.h"
#include "win32/console.h"
#include "win32/system_theme.h"
#include "win32/window_forward.h"

#include <windows.h>
#endif

namespace runner {

namespace {

constexpr std::chrono::seconds kJobsAtExitTimeout{10};

// What the one-copy check makes of this start, until the user closes it. A
// second copy (or one that may be) also brings the running copy's window
// forward where the platform lets a program do that.
void showNotice(AlreadyOpenNotice::Cause cause, const std::vector<InstanceLock::Obstacle>& found = {}) {
#ifdef _WIN32
  if (cause != AlreadyOpenNotice::Cause::Unguarded) win32::bringWindowForward(windowTitle().toStdWString());
  const bool dark = !win32::appsUseLightTheme().value_or(true);
#else
  const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
#endif
  AlreadyOpenNotice notice(dark, cause, found);
#ifdef _WIN32
  win32::applySystemTheme(reinterpret_cast<HWND>(notice.winId()));
#endif
  notice.exec();
}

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
#ifdef _WIN32
  win32::attachConsole();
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
    std::fprintf(stderr, "[Runner] cannot tell whether the program is open already: %s\n", lock.reason().c_str());
    std::fflush(stderr);
    showNotice(AlreadyOpenNotice::Cause::CannotTell, lock.obstacles());
    return 1;
  }
  // No lock file can be made where the stores live (their folders cannot be
  // written, or are missing): this does not keep the till from working, and
  // no copy can write those stores either, so there is nothing to protect.
  // Where the stores' file system has no locks, they can be written, and a
  // second copy would not be stopped: every such start says so once, before
  // the module runs (any start may be that second copy), and runs.
  if (lock.state() == InstanceLock::State::Unavailable || lock.state() == InstanceLock::State::Unguarded) {
    std::fprintf(stderr, "[Runner] the one-copy check is off: %s\n", lock.reason().c_str());
    std::fflush(stderr);
  }
  if (lock.state() == InstanceLock::State::Unguarded) showNotice(AlreadyOpenNotice::Cause::Unguarded, lock.obstacles());

  auto window = std::make_unique<MainWindow>();
  if (!window->createNative()) return 1;
  registerProgramChannels();
  MainWindow* shown = window.get();
  // The end signals are a quit like a close of the window.
  const QuitSignals quitSignals([shown] { shown->quit(); });
  if (!entry || !entry(shown, arguments, [shown] { shown->show(); })) return 1;
  const int code = QApplication::exec();
  // Calls still waiting for the print system are answered now, while the
  // module is still there, and start no job; a ticket sent just before the
  // window closed is still handed over whole. A thread the print system
  // holds is left to it: it owns its data and answers nothing any more.
  printers::closePrintersChannel();
  printers::waitForRunningJobs(kJobsAtExitTimeout);
  return code;
}

}  // namespace runner
