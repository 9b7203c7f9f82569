#include "console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace runner::win32 {

bool attachConsole() {
  if (AttachConsole(ATTACH_PARENT_PROCESS)) return true;
  if (IsDebuggerPresent()) return openDebugConsole();
  return false;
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
