#include "running_mark.h"

#include <windows.h>
#include <sddl.h>

namespace runner::win32 {

std::string holdRunningMark(const wchar_t* name) {
  // Waiting (SYNCHRONIZE) for everyone; everything for the system and the
  // administrators.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x00100000;;;WD)(A;;GA;;;SY)(A;;GA;;;BA)",
                                                            SDDL_REVISION_1, &descriptor, nullptr)) {
    return "cannot describe the mark's security: Windows error " + std::to_string(GetLastError());
  }
  SECURITY_ATTRIBUTES security{sizeof(security), descriptor, FALSE};
  // Only the right to wait on it: another account's mark opens too.
  HANDLE mark = CreateMutexExW(&security, name, 0, SYNCHRONIZE);
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  if (!mark) return "cannot make the mark: Windows error " + std::to_string(error);
  // Never closed: see the header.
  return {};
}

}  // namespace runner::win32
