#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <vector>

class QWidget;

namespace runner {

// The application module's entry point as the program sees it (appcoreRun):
// it builds the application inside `window` with the arguments after the
// program name, calls `firstFrameReady` once its first page can be shown, and
// returns false when it cannot start.
using EntryPoint =
    std::function<bool(QWidget* window, const QStringList& arguments, std::function<void()> firstFrameReady)>;

// Where the main window opens, in logical pixels (Qt applies the monitor's scale).
inline constexpr QPoint kWindowOrigin{10, 10};
inline constexpr QSize kWindowSize{1280, 720};

// "Vextora Desktop v<version> (<build>)".
QString windowTitle(const QString& version, const QString& buildNumber);
// The title of this build.
QString windowTitle();

// The command-line arguments after the program name. On Windows they are read
// again from the wide command line (UTF-8; an argument that cannot be converted
// is empty); elsewhere they are decoded from argv.
QStringList argumentsAfterProgramName(int argc, char** argv);

// The files whose lock lets the program run once per user, each taken by
// every start that can: "vextoradesktop.lock" beside the stores that two
// copies would overwrite, in the folder of the database
// ("<documents>/vextoradesktop"), and in the documents folder itself, beside
// the key-value store (which may be written when the database's folder cannot
// be made). A copy that could take only one of them still meets every later
// copy there.
std::vector<std::filesystem::path> instanceLockFiles();

// Registers the channels the program answers for the module: the printers
// channel over the print system of the setting VEXTORA_PRINTERS_BACKEND. The
// module's plug-in services (connectivity, file dialogs, SQLite, URL opening)
// are part of the module itself and need no registration. Registering again
// changes nothing.
void registerProgramChannels();

// Runs the desktop program: the Windows start-up steps, the application (unless
// one exists already), the one-copy check (a second copy shows that the
// program is open and ends with 0 before the module runs; a start that cannot
// tell says what it found in the way and ends with 1), the main window,
// the program's channels, the module's entry point and the event loop. The
// end signals are routed into the window's quit (QuitSignals, MainWindow::quit).
// Returns the exit code: 0 after a normal run, 1 when the window or the
// module cannot start.
int runProgram(int argc, char** argv, const EntryPoint& entry);

}  // namespace runner
