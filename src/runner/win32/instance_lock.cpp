#include "runner/instance_lock.h"

#include "lock_file_place.h"
#include "text_conversion.h"

#include <windows.h>

namespace runner {

namespace {

using Kind = InstanceLock::Obstacle::Kind;

std::string shown(const std::filesystem::path& path) { return win32::wideToUtf8(path.c_str(), win32::InvalidText::Replace); }

std::string windowsError(DWORD code) { return "Windows error " + std::to_string(code); }

bool cannotHold(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
         error == std::errc::file_exists || error == std::errc::permission_denied ||
         error == std::errc::operation_not_permitted || error == std::errc::read_only_file_system ||
         error == std::errc::filename_too_long || error == std::errc::invalid_argument;
}

// The reparse tag of the reparse point at `path` (0 when it cannot be read:
// then it counts as no link).
DWORD reparseTag(const std::filesystem::path& path) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? found.dwReserved0 : 0;
}

// A failure to read what the file is: another program may hold it, and
// otherwise it may pass.
win32::LockFileFailure passingOrInUse(DWORD error) {
  const auto failure = win32::openFailure(error);
  return failure == win32::LockFileFailure::InUse ? failure : win32::LockFileFailure::Passing;
}

Kind obstacleKind(win32::LockFilePlace place) { return place == win32::LockFilePlace::Link ? Kind::Link : Kind::Folder; }

}  // namespace

InstanceLock InstanceLock::acquire(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    const std::string reason = "cannot make " + shown(folder) + ": " + error.message();
    if (cannotHold(error)) return {State::Unavailable, reason};
    return {Obstacle{Kind::Passing, file}, reason};
  }
  // Shared for reading, writing and deleting: another copy opens it too and
  // finds it locked. Not inheritable, so started programs never hold it. A
  // link (a reparse point) in its place is opened itself, never followed.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  // Something other than a file in the lock file's place: in the way when the
  // folder could hold the file (this account may add files to it).
  const auto inTheWay = [&](win32::LockFilePlace place) {
    HANDLE handle = CreateFileW(folder.c_str(), FILE_ADD_FILE, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr);
    const DWORD folderError = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    const FolderAnswer answer = folderError == 0 ? FolderAnswer::Takes
                                : win32::openFailure(folderError) == win32::LockFileFailure::CannotHold
                                    ? FolderAnswer::Refuses
                                    : FolderAnswer::Failed;
    return notAFile(file, shown(file), obstacleKind(place), answer, windowsError(folderError));
  };
  // A failure on the file, as `failure` tells it; `said` is for the log.
  const auto failed = [&file](win32::LockFileFailure failure, std::string said) -> InstanceLock {
    switch (failure) {
      case win32::LockFileFailure::HeldElsewhere:
        return {State::HeldElsewhere, {}};
      case win32::LockFileFailure::InUse:
        return {Obstacle{Kind::InUse, file}, said + " (in use by another program)"};
      case win32::LockFileFailure::Lockless: {
        InstanceLock lockless(State::Unguarded, std::move(said));
        lockless._obstacles = {Obstacle{Kind::Lockless, file}};
        return lockless;
      }
      case win32::LockFileFailure::CannotHold:
        return {State::Unavailable, std::move(said)};
      case win32::LockFileFailure::Passing:
        break;
    }
    return {Obstacle{Kind::Passing, file}, std::move(said)};
  };
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS, kFlags, nullptr);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD reason = GetLastError();
      if (reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND) {
        // No file there, and none can be made: the folder cannot hold one.
        return {State::Unavailable, "cannot make " + shown(file) + ": " + windowsError(ERROR_ACCESS_DENIED)};
      }
      if (reason == ERROR_ACCESS_DENIED) {
        // The folder is closed to this account: a lock file may be there.
        return {Obstacle{Kind::ClosedFolder, folder}, "cannot look into " + shown(folder) + ": " + windowsError(reason)};
      }
      return failed(passingOrInUse(reason), "cannot read " + shown(file) + ": " + windowsError(reason));
    }
    const auto place = win32::lockFilePlace(
        attributes, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? reparseTag(file) : 0);
    if (place != win32::LockFilePlace::File) return inTheWay(place);
    // The lock needs no write access: a file that exists but cannot be
    // written (read-only) is locked through a handle for reading.
    handle = CreateFileW(file.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
      // Another account's, most likely: whether its copy runs cannot be
      // seen from here, and only a person can say whether it may go.
      return {Obstacle{Kind::ForeignFile, file}, shown(file) + " may not be opened: " + windowsError(ERROR_ACCESS_DENIED)};
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD reason = GetLastError();
    return failed(win32::openFailure(reason), "cannot open " + shown(file) + ": " + windowsError(reason));
  }
  FILE_ATTRIBUTE_TAG_INFO information{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &information, sizeof(information))) {
    const DWORD reason = GetLastError();
    CloseHandle(handle);
    return failed(passingOrInUse(reason), "cannot read " + shown(file) + ": " + windowsError(reason));
  }
  if (const auto place = win32::lockFilePlace(information.FileAttributes, information.ReparseTag);
      place != win32::LockFilePlace::File) {
    CloseHandle(handle);
    return inTheWay(place);
  }
  // A lock of this handle: a second handle, in this process or another, is
  // refused as well. It ends when the handle is closed or the process ends.
  OVERLAPPED start{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
    const DWORD reason = GetLastError();
    CloseHandle(handle);
    return failed(win32::lockFailure(reason), "cannot lock " + shown(file) + ": " + windowsError(reason));
  }
  return InstanceLock(reinterpret_cast<std::intptr_t>(handle));
}

void InstanceLock::closeNative(std::intptr_t native) { CloseHandle(reinterpret_cast<HANDLE>(native)); }

}  // namespace runner
