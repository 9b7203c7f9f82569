#include "session_end.h"

#include "runner/log_line.h"

#include <string>

namespace runner::win32 {

namespace {

// What Windows shows beside the program while it holds the session's end.
constexpr const wchar_t* kBlockReason = L"Vextora Desktop termina de guardar y enviar lo que tiene en curso.";

}  // namespace

SessionEnd::SessionEnd(Steps steps, std::chrono::milliseconds bound) : _steps(std::move(steps)), _bound(bound) {}

void SessionEnd::startQuit() {
  if (_quitStarted) return;
  _quitStarted = true;
  _steps.startQuit();
}

bool SessionEnd::handle(const MSG& message, LRESULT* result) {
  if (message.message == WM_QUERYENDSESSION) {
    if (!_quitStarted) {
      logLine("[Runner] Windows asks to end the session: the program closes as when its window closes");
    }
    startQuit();
    *result = TRUE;
    return true;
  }
  if (message.message != WM_ENDSESSION || _ended) return false;
  // The session goes on (another program refused its end); a quit already
  // started goes on as well.
  if (message.wParam == FALSE) return false;
  _ended = true;
  logLine("[Runner] the Windows session ends: finishing the quit before answering");
  const bool blocking = ShutdownBlockReasonCreate(message.hwnd, kBlockReason);
  startQuit();
  const bool quitEnded = _steps.runUntilQuit(_bound);
  if (!quitEnded) {
    logLine("[Runner] the quit has not ended within " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(_bound).count()) +
            " s: the session's end goes on without it");
  }
  if (blocking) ShutdownBlockReasonDestroy(message.hwnd);
  return false;
}

}  // namespace runner::win32
