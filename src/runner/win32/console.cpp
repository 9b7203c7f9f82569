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
// something (a redirection to a file stays).
void reopen(FILE* stream, const char* device, const char* mode) {
  if (connected(stream)) return;
  FILE* unused = nullptr;
  freopen_s(&unused, device, mode, stream);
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
  reopen(stdin, "CONIN$", "r");
  reopen(stdout, "CONOUT$", "w");
  reopen(stderr, "CONOUT$", "w");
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
