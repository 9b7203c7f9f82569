#include "runner/instance_lock.h"

#include "text_conversion.h"

#include <windows.h>

namespace runner {

namespace {

std::string shown(const std::filesystem::path& path) { return win32::wideToUtf8(path.c_str(), win32::InvalidText::Replace); }

std::string windowsError(DWORD code) { return "Windows error " + std::to_string(code); }

// Failures that say the folder cannot hold a lock file, the same for every
// start until someone changes the folder (see instance_lock_posix.cpp). Any
// other failure (a full disk, no handles left, an I/O error) may pass.
bool cannotHold(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return true;
    default:
      return false;
  }
}

bool cannotHold(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
         error == std::errc::file_exists || error == std::errc::permission_denied ||
         error == std::errc::operation_not_permitted || error == std::errc::read_only_file_system ||
         error == std::errc::filename_too_long || error == std::errc::invalid_argument;
}

}  // namespace

InstanceLock InstanceLock::acquire(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    return {cannotHold(error) ? State::Unavailable : State::Uncertain,
            "cannot make " + shown(file.parent_path()) + ": " + error.message()};
  }
  // Shared for reading, writing and deleting: another copy opens it too and
  // finds it locked. Not inheritable, so started programs never hold it. A
  // link (a reparse point) in its place is opened itself, never followed.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS, kFlags, nullptr);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // No file there, and none can be made (or a folder in its place): the
      // folder cannot hold one.
      return {State::Unavailable, "cannot make " + shown(file) + ": " + windowsError(ERROR_ACCESS_DENIED)};
    }
    // The lock needs no write access: a file that exists but cannot be
    // written (read-only) is locked through a handle for reading.
    handle = CreateFileW(file.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
      // Another account's, most likely, whose copy this start cannot see.
      return {State::HeldElsewhere, shown(file) + " may not be opened: " + windowsError(ERROR_ACCESS_DENIED)};
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD reason = GetLastError();
    return {cannotHold(reason) ? State::Unavailable : State::Uncertain,
            "cannot open " + shown(file) + ": " + windowsError(reason)};
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    const DWORD reason = GetLastError();
    CloseHandle(handle);
    return {State::Uncertain, "cannot read " + shown(file) + ": " + windowsError(reason)};
  }
  if (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    return {State::Unavailable, shown(file) + " is a link or a folder: not followed"};
  }
  // A lock of this handle: a second handle, in this process or another, is
  // refused as well. It ends when the handle is closed or the process ends.
  OVERLAPPED start{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
    const DWORD reason = GetLastError();
    CloseHandle(handle);
    if (reason == ERROR_LOCK_VIOLATION || reason == ERROR_IO_PENDING) return InstanceLock(State::HeldElsewhere, {});
    return {cannotHold(reason) ? State::Unavailable : State::Uncertain,
            "cannot lock " + shown(file) + ": " + windowsError(reason)};
  }
  return InstanceLock(reinterpret_cast<std::intptr_t>(handle));
}

void InstanceLock::closeNative(std::intptr_t native) { CloseHandle(reinterpret_cast<HANDLE>(native)); }

}  // namespace runner
