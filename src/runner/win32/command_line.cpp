/*
 * Lets the shell's parser split a wide command line and returns what follows the first item,
 * converted to UTF-8.
 */
#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

namespace runner::win32 {

std::vector<std::string> splitCommandLine(const wchar_t* commandLine) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** items = CommandLineToArgvW(commandLine, &count);
  if (!items) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(wideToUtf8(items[i]));
  // The parser returns one block, so a single call frees the strings too.
  LocalFree(items);
  return arguments;
}

std::vector<std::string> collectCommandLineArguments() { return splitCommandLine(GetCommandLineW()); }

}  // namespace runner::win32
