#pragma once

#include <QString>

#include <cstdint>

namespace platform {

// The log file: every log line (platform::logLine) also goes to a file, with
// the date and time in front of it, so that a program started without a
// console (a Windows shortcut) still leaves its quit's words, a cycle's
// failures and the cash close's endings somewhere.
//
// - Bounded: a file that would grow past `fileBytes` is renamed to
//   "<file>.1" (replacing the one before) and a new one begins, so the log
//   never takes more than two files. A restart appends to the file it finds
//   and counts its size from it.
// - Off the caller's thread: lines are queued (at most `queueBytes`) for a
//   writer thread. Lines that find the queue full are left out, counted, and
//   said once in a line of their own when there is room again; lines the
//   disk does not take (a full disk) are counted the same way and said once
//   the disk takes lines again. Neither stops or holds the program.
// - Whole lines: each line is appended by one write (O_APPEND on Linux, the
//   end-of-file offset on Windows), so a second copy writing the same file
//   never mixes its bytes into a line of this one. A text of several lines
//   gets the date and time on each; a line longer than `lineBytes` is cut.
struct LogFileLimits {
  std::int64_t fileBytes = 4 * 1024 * 1024;
  std::int64_t queueBytes = 1024 * 1024;
  std::int64_t lineBytes = 16 * 1024;
};

// The file's name, in the program's data folder (Paths::appSupportDir),
// beside the preferences store; the previous file is "<name>.1".
inline constexpr char kLogFileName[] = "vextoradesktop.log";

// Starts the program's log file in the data folder (made when missing) and
// the steps that bring its last lines to the disk: from the application's
// aboutToQuit on (before the module's own quit steps, which it runs after),
// and at a fatal Qt message or std::terminate, each line is written before
// logLine returns; Qt's warnings and fatal messages go to the file too, and
// so do the program's own lines, which it sends on kLogChannel.
// Once per run; a later call changes nothing.
void startProgramLogFile();

// Starts writing log lines to `path` (tests name their own file and limits).
// A file already started is finished first.
void startLogFile(const QString& path, LogFileLimits limits = {});

// Writes the queued lines now, on this thread, ends the writer thread, and
// from then on writes each line before logLine returns: the program's end,
// after which a process may be ended at any moment (Windows ends it once the
// session's end is answered).
void finishLogFile();

// Finishes and closes the file: later lines go to the console only.
void closeLogFile();

// The file being written, empty when none.
QString logFilePath();

// Adds one log line to the file, stamped with the current date and time
// (logLine calls it). Nothing when no file is started.
void appendToLogFile(const QString& line);

// Tests: the writer thread takes no line while held (lines stay queued, as
// on a slow disk), so that only finishLogFile brings them to the file.
void holdLogWriterForTests(bool held);

}  // namespace platform
