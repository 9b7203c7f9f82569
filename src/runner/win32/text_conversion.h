#pragma once

// Conversions between the program's UTF-8 texts and the UTF-16 texts of the
// Windows API. Both read up to the first NUL.
#include <string>

namespace runner::win32 {

enum class InvalidText {
  Refuse,   // a text that cannot be converted (an unpaired surrogate) gives an empty text
  Replace,  // it is converted with replacement characters
};

// A wide (UTF-16) text as UTF-8. Null or empty: an empty text.
std::string wideToUtf8(const wchar_t* text, InvalidText invalid = InvalidText::Refuse);
// A UTF-8 text as UTF-16; malformed UTF-8 is converted with replacement characters.
std::wstring utf8ToWide(const std::string& text);

}  // namespace runner::win32
