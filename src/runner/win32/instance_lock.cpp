#include "runner/instance_lock.h"

#include "text_conversion.h"

#include <windows.h>

namespace runner {

namespace {

std::string shown(const std::filesystem::path& path) { return win32::wideToUtf8(path.c_str(), win32::InvalidText::Replace); }

std::string windowsError(DWORD code) { return "Windows error " + std::to_string(code); }

}  // namespace

InstanceLock InstanceLock::acquire(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return {State::Unavailable, "cannot make " + shown(file.parent_path()) + ": " + error.message()};
  // Shared for reading, writing and deleting: another copy opens it too and
  // finds it locked. Not inheritable, so started programs never hold it.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    // The lock needs no write access: a file that exists but cannot be
    // written (read-only, another account's) is locked through a handle for
    // reading.
    handle = CreateFileW(file.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return {State::Unavailable, "cannot open " + shown(file) + ": " + windowsError(ERROR_ACCESS_DENIED)};
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    return {State::Unavailable, "cannot open " + shown(file) + ": " + windowsError(GetLastError())};
  }
  // A lock of this handle: a second handle, in this process or another, is
  // refused as well. It ends when the handle is closed or the process ends.
  OVERLAPPED start{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
    const DWORD reason = GetLastError();
    CloseHandle(handle);
    if (reason == ERROR_LOCK_VIOLATION || reason == ERROR_IO_PENDING) return {State::HeldElsewhere, {}};
    return {State::Unavailable, "cannot lock " + shown(file) + ": " + windowsError(reason)};
  }
  return {State::Held, {}, reinterpret_cast<std::intptr_t>(handle)};
}

void InstanceLock::closeNative(std::intptr_t native) { CloseHandle(reinterpret_cast<HANDLE>(native)); }

}  // namespace runner
