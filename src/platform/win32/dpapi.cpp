#include "dpapi.h"

#include <windows.h>
#include <dpapi.h>

namespace platform::win32 {
namespace {

// Names the application's blobs; a mismatch on unprotect is not an error for
// DPAPI, it only labels the data.
constexpr wchar_t kDescription[] = L"vextoradesktop";

std::optional<std::string> run(const std::string& in, bool protect) {
  DATA_BLOB input;
  input.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(in.data()));
  input.cbData = static_cast<DWORD>(in.size());
  DATA_BLOB output{0, nullptr};
  const BOOL ok = protect ? CryptProtectData(&input, kDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                                             &output)
                          : CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                                               &output);
  if (!ok) return std::nullopt;
  std::string result(reinterpret_cast<const char*>(output.pbData), output.cbData);
  if (!protect) SecureZeroMemory(output.pbData, output.cbData);
  LocalFree(output.pbData);
  return result;
}

}  // namespace

std::optional<std::string> dpapiProtect(const std::string& clear) { return run(clear, true); }

std::optional<std::string> dpapiUnprotect(const std::string& sealed) {
  if (sealed.empty()) return std::nullopt;
  return run(sealed, false);
}

}  // namespace platform::win32
