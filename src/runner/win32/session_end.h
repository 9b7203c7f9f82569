#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

namespace runner::win32 {

// The end of the Windows session (a logoff, a shutdown, a restart) ends the
// program as a close of its window does. Windows first asks every top-level
// window (WM_QUERYENDSESSION), then tells each whether the session ends
// (WM_ENDSESSION), and may end the process as soon as it has answered that:
// the quit's work is done before the answer.
class SessionEnd {
 public:
  struct Steps {
    // Starts the same quit as a close of the main window; returns at once.
    std::function<void()> startQuit;
    // Runs the program's events until its quit has ended or `bound` has
    // passed; true when the quit ended.
    std::function<bool(std::chrono::milliseconds bound)> runUntilQuit;
  };

  SessionEnd(Steps steps, std::chrono::milliseconds bound);

  // A message of any of the program's windows. The query is answered here:
  // yes, and the quit starts, so that a send on its way has the time until
  // the session ends. The end is not answered here (false): once the quit
  // has ended (or its bound has passed) it goes on to the window's own
  // handling, where Qt emits the application's aboutToQuit, whose work is
  // done before the answer. Each step happens once, however many windows the
  // program has.
  bool handle(const MSG& message, LRESULT* result);

 private:
  void startQuit();

  Steps _steps;
  std::chrono::milliseconds _bound;
  bool _quitStarted = false;
  bool _ended = false;
};

}  // namespace runner::win32
