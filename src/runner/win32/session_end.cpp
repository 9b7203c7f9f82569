#include "session_end.h"

#include <cstdio>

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
      std::fprintf(stderr, "[Runner] Windows asks to end the session: the program closes as when its window closes\n");
      std::fflush(stderr);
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
  std::fprintf(stderr, "[Runner] the Windows session ends: finishing the quit before answering\n");
  std::fflush(stderr);
  const bool blocking = ShutdownBlockReasonCreate(message.hwnd, kBlockReason);
  startQuit();
  const bool quitEnded = _steps.runUntilQuit(_bound);
  if (!quitEnded) {
    std::fprintf(stderr, "[Runner] the quit has not ended within %lld s: the session's end goes on without it\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(_bound).count()));
    std::fflush(stderr);
  }
  if (blocking) ShutdownBlockReasonDestroy(message.hwnd);
  return false;
}

}  // namespace runner::win32
