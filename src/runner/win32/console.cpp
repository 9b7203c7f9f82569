#include "console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace runner::win32 {

namespace {

// True when the stream reaches something: a console, a file or a pipe that the
// program was started with. A program of the graphical subsystem started from
// a prompt has none.
bool connected(FILE* stream) {
  const int descriptor = _fileno(stream);
  if (descriptor < 0) return false;
  const intptr_t handle = _get_osfhandle(descriptor);
  return handle != -1 && handle != -2 && handle != 0;
}

// Points the stream at the console's device, unless it already reaches
// something (a redirection to a file stays). A C runtime that will not reopen
// a stream that was never open (msvcrt) still gets the console under the
// stream's descriptor.
void reopen(FILE* stream, int descriptor, const char* device, const char* mode) {
  if (connected(stream)) return;
  FILE* unused = nullptr;
  if (freopen_s(&unused, device, mode, stream) == 0) return;
  FILE* console = nullptr;
  if (fopen_s(&console, device, mode) != 0 || !console) return;
  _dup2(_fileno(console), descriptor);
  fclose(console);
}

}  // namespace

bool attachConsole() {
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    reopenStandardStreams();
    return true;
  }
  if (IsDebuggerPresent()) return openDebugConsole();
  return false;
}

void reopenStandardStreams() {
  reopen(stdin, 0, "CONIN$", "r");
  reopen(stdout, 1, "CONOUT$", "w");
  reopen(stderr, 2, "CONOUT$", "w");
  std::ios::sync_with_stdio();
  std::cout.clear();
  std::cerr.clear();
  std::cin.clear();
}

bool openDebugConsole() {
  if (!AllocConsole()) return false;
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
  if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
  return true;
}

}  // namespace runner::win32
