#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace runner::win32 {

std::string wideToUtf8(const wchar_t* text) {
  if (!text) return {};
  const int measured = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (measured <= 1) return {};  // failed, or only the closing NUL
  std::string out(static_cast<size_t>(measured - 1), '\0');
  const int length = static_cast<int>(std::wcslen(text));
  const int written =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), measured - 1, nullptr, nullptr);
  if (written <= 0) return {};
  out.resize(static_cast<size_t>(written));
  return out;
}

std::vector<std::string> splitCommandLine(const wchar_t* commandLine) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** items = CommandLineToArgvW(commandLine, &count);
  if (!items) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(wideToUtf8(items[i]));
  LocalFree(items);
  return arguments;
}

std::vector<std::string> collectCommandLineArguments() { return splitCommandLine(GetCommandLineW()); }

}  // namespace runner::win32
