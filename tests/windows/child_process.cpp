#include "child_process.h"

#include "runner/instance_lock.h"
#include "runner/win32/command_line.h"
#include "runner/win32/console.h"
#include "runner/win32/running_mark.h"

#include <cstdio>
#include <io.h>
#include <shellapi.h>
#include <vector>

namespace wintest {

namespace {

// The arguments the arguments child is started with, after its mode.
const std::vector<std::string> kExpectedArguments = {
    "--vx-arguments-child", "--dev", "two words", "\xc3\xb1" "and\xc3\xba", "\xe6\x97\xa5\xe6\x9c\xac", ""};

int argumentsChild() {
  return runner::win32::collectCommandLineArguments() == kExpectedArguments ? 0 : 1;
}

// Started without a console of its own: attaches to the parent's and writes a
// line to standard output and error. With `onConsole`, standard output must
// reach the console (it had no handle); otherwise it must still reach what
// it was started with.
int consoleChild(bool onConsole) {
  if (!runner::win32::attachConsole()) return 2;
  const intptr_t handle = _get_osfhandle(_fileno(stdout));
  if (handle == -1 || handle == -2) return 3;
  DWORD mode = 0;
  if (GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != (onConsole ? TRUE : FALSE)) return 4;
  if (std::printf("console child: a log line\n") <= 0 || std::fflush(stdout) != 0) return 5;
  if (std::fprintf(stderr, "console child: an error line\n") <= 0 || std::fflush(stderr) != 0) return 6;
  return 0;
}

int lockChild() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count < 3) return 98;
  const std::filesystem::path file(arguments[2]);
  LocalFree(arguments);
  const runner::InstanceLock lock = runner::InstanceLock::acquire(file);
  switch (lock.state()) {
    case runner::InstanceLock::State::Held:
      return 0;
    case runner::InstanceLock::State::HeldElsewhere:
      return 2;
    case runner::InstanceLock::State::Unavailable:
    case runner::InstanceLock::State::Unguarded:
    case runner::InstanceLock::State::Uncertain:
      return 3;
  }
  return 97;
}

int markChild() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count < 3) return 98;
  const std::wstring name = arguments[2];
  LocalFree(arguments);
  // As the installer looks for it.
  HANDLE seen = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  if (seen) CloseHandle(seen);
  if (!runner::win32::holdRunningMark(name.c_str()).empty()) return 3;
  return seen ? 0 : 1;
}

}  // namespace

int runChild(const std::wstring& mode) {
  if (mode == kArgumentsChild) return argumentsChild();
  if (mode == kConsoleChild) return consoleChild(true);
  if (mode == kRedirectedChild) return consoleChild(false);
  if (mode == kLockChild) return lockChild();
  if (mode == kMarkChild) return markChild();
  return 99;
}

int runSelf(const std::wstring& arguments, DWORD flags, HANDLE output) {
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return -1;
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;  // none, or `output` for output and error
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, output ? TRUE : FALSE, flags, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  CloseHandle(process.hThread);
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace wintest
