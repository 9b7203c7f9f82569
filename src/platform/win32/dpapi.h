#pragma once

#include <optional>
#include <string>

namespace platform::win32 {

// Windows data protection for the current user (CryptProtectData without UI).
// Bytes in, bytes out; absent on failure. Unprotecting data that another user
// protected, or damaged data, fails.
std::optional<std::string> dpapiProtect(const std::string& clear);
std::optional<std::string> dpapiUnprotect(const std::string& sealed);

}  // namespace platform::win32
