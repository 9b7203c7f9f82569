// What the installer's test under Wine needs of Windows itself:
//
//   installer_probe version <file>     writes the file's version (the numbers
//                                      of its version resource, a.b.c.d)
//   installer_probe hold <file>        opens the file without sharing it, as
//                                      another program may, writes "held",
//                                      and keeps it open until its standard
//                                      input ends
//   installer_probe run                runs the command line in the
//                                      environment variable VX_COMMAND_LINE
//                                      as it is (the uninstaller's "_?=" wants
//                                      its folder unquoted, which an argument
//                                      passed through Wine never is) and ends
//                                      with its status
//   installer_probe wait-uninstaller   waits (up to two minutes) until no
//                                      copy of an NSIS uninstaller runs from
//                                      the temporary folder
//   installer_probe close <title>      posts WM_CLOSE to the top-level window
//                                      titled <title>, as the taskbar's
//                                      "Cerrar ventana" does
//
// Exit status 0 when done; 1 with a line on standard error when not.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int fail(const wchar_t* what, const wchar_t* about, DWORD error = GetLastError()) {
  std::fwprintf(stderr, L"installer_probe: %ls %ls: Windows error %lu\n", what, about, error);
  return 1;
}

int version(const wchar_t* file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  if (size == 0) return fail(L"no version in", file);
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(file, 0, size, data.data())) return fail(L"cannot read the version of", file);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed) {
    return fail(L"no numbers in the version of", file);
  }
  std::printf("%u.%u.%u.%u\n", unsigned{HIWORD(fixed->dwFileVersionMS)}, unsigned{LOWORD(fixed->dwFileVersionMS)},
              unsigned{HIWORD(fixed->dwFileVersionLS)}, unsigned{LOWORD(fixed->dwFileVersionLS)});
  return 0;
}

int hold(const wchar_t* file) {
  HANDLE held = CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return fail(L"cannot open", file);
  std::printf("held\n");
  std::fflush(stdout);
  char buffer[64];
  DWORD read = 0;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(input, buffer, sizeof buffer, &read, nullptr) && read > 0) {
  }
  CloseHandle(held);
  return 0;
}

int run(const wchar_t* commandLine) {
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return fail(L"cannot run", commandLine);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// An NSIS uninstaller started without "_?=" copies itself into a folder
// %TEMP%\~nsu<x>.tmp, starts the copy there and ends at once.
bool uninstallerRuns() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return true;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (!process) continue;
    wchar_t path[MAX_PATH * 4];
    DWORD length = MAX_PATH * 4;
    if (QueryFullProcessImageNameW(process, 0, path, &length)) {
      std::wstring folder(path, length);
      folder = folder.substr(0, folder.find_last_of(L'\\'));
      folder = folder.substr(folder.find_last_of(L'\\') + 1);
      found = folder.size() > 8 && _wcsnicmp(folder.c_str(), L"~nsu", 4) == 0 &&
              _wcsicmp(folder.c_str() + folder.size() - 4, L".tmp") == 0;
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return found;
}

int waitUninstaller() {
  for (int tenth = 0; tenth < 1200; ++tenth) {
    if (!uninstallerRuns()) return 0;
    Sleep(100);
  }
  return fail(L"waited two minutes for", L"the uninstaller's copy", 0);
}

int close(const wchar_t* title) {
  HWND window = FindWindowW(nullptr, title);
  if (!window) return fail(L"no window titled", title, 0);
  if (!PostMessageW(window, WM_CLOSE, 0, 0)) return fail(L"cannot post WM_CLOSE to", title);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring what = argc > 1 ? argv[1] : L"";
  if (what == L"version" && argc == 3) return version(argv[2]);
  if (what == L"hold" && argc == 3) return hold(argv[2]);
  if (what == L"wait-uninstaller" && argc == 2) return waitUninstaller();
  if (what == L"close" && argc == 3) return close(argv[2]);
  if (what == L"run" && argc == 2) {
    const wchar_t* line = _wgetenv(L"VX_COMMAND_LINE");
    if (line && *line) return run(line);
  }
  std::fwprintf(stderr, L"usage: installer_probe version <file> | hold <file> | run | wait-uninstaller | close <title>\n");
  return 2;
}
