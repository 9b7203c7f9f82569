/*
 * Converts between UTF-8 and UTF-16 in two passes, one that measures and one that fills a string
 * of that size; a failure in either gives an empty text.
 */
#include "text_conversion.h"

#include <windows.h>

#include <cwchar>

namespace runner::win32 {

std::string wideToUtf8(const wchar_t* text, InvalidText invalid) {
  if (!text) return {};
  const DWORD flags = invalid == InvalidText::Refuse ? WC_ERR_INVALID_CHARS : 0;
  const int measured = WideCharToMultiByte(CP_UTF8, flags, text, -1, nullptr, 0, nullptr, nullptr);
  if (measured <= 1) return {};  // failed, or only the closing NUL
  // Measuring with -1 counts the closing NUL: "ñ" measures 3, so the string gets 2 bytes.
  std::string out(static_cast<size_t>(measured - 1), '\0');
  const int length = static_cast<int>(std::wcslen(text));
  const int written = WideCharToMultiByte(CP_UTF8, flags, text, length, out.data(), measured - 1, nullptr, nullptr);
  if (written <= 0) return {};
  out.resize(static_cast<size_t>(written));
  return out;
}

std::wstring utf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  const int measured = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (measured <= 1) return {};
  std::wstring out(static_cast<size_t>(measured - 1), L'\0');
  // Unlike wideToUtf8, this pass writes the NUL as well; it lands on the string's own terminator,
  // and the resize below leaves it out of the length.
  const int written = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), measured);
  if (written <= 1) return {};
  out.resize(static_cast<size_t>(written - 1));
  return out;
}

}  // namespace runner::win32
