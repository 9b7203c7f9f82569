// end_session "<window title>"
// Ends the Windows session for one program as Windows does at a logoff: every
// top-level window of the process that owns the window titled <title> is
// asked (WM_QUERYENDSESSION), then told that the session ends (WM_ENDSESSION,
// TRUE), and the process is ended as soon as the last window has answered, as
// Windows may end it then. Prints each step with the time it took. Exit
// status 0 when every window agreed and answered, 2 when no window has that
// title, 3 when a window refused or did not answer in time.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

constexpr UINT kQueryTimeoutMs = 30000;
constexpr UINT kEndTimeoutMs = 180000;

struct Search {
  DWORD process;
  std::vector<HWND> windows;
};

BOOL CALLBACK collect(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process) search->windows.push_back(window);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: end_session \"<window title>\"\n");
    return 1;
  }
  HWND main = FindWindowW(nullptr, argv[1]);
  if (!main) {
    std::printf("end_session: no window titled \"%ls\"\n", argv[1]);
    return 2;
  }
  Search search{0, {}};
  GetWindowThreadProcessId(main, &search.process);
  EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, search.process);
  std::printf("end_session: %zu top-level windows of process %lu\n", search.windows.size(), search.process);

  for (HWND window : search.windows) {
    DWORD_PTR answer = 0;
    const DWORD began = GetTickCount();
    if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kQueryTimeoutMs,
                             &answer)) {
      std::printf("end_session: a window did not answer the query\n");
      return 3;
    }
    std::printf("end_session: query answered %s in %lu ms\n", answer ? "TRUE" : "FALSE", GetTickCount() - began);
    if (!answer) return 3;
  }
  for (HWND window : search.windows) {
    DWORD_PTR answer = 0;
    const DWORD began = GetTickCount();
    if (!SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, kEndTimeoutMs, &answer)) {
      // A window that is gone (the program ended while it was told) is no failure.
      if (IsWindow(window)) {
        std::printf("end_session: a window did not answer the end\n");
        return 3;
      }
    }
    std::printf("end_session: end answered in %lu ms\n", GetTickCount() - began);
  }
  if (process) {
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    if (running) TerminateProcess(process, 0xE5);
    std::printf("end_session: the process %s\n", running ? "was ended after the last answer" : "had ended already");
    CloseHandle(process);
  }
  return 0;
}
