// The one-copy check on Windows: the lock file beside the user's stores, and
// the running copy's window brought forward by a second start; and the mark
// of a running copy that the installer looks for.
#include "child_process.h"
#include "runner/instance_lock.h"
#include "runner/win32/lock_file_place.h"
#include "runner/win32/running_mark.h"
#include "runner/win32/window_forward.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using runner::InstanceLock;
using State = InstanceLock::State;

// A folder of its own below the temporary folder, removed at the end.
class LockFolder {
 public:
  LockFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    _path = std::filesystem::path(base) / (L"vx-one-copy-" + std::to_wstring(GetCurrentProcessId()));
  }
  ~LockFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _path;
};

// An empty file at `path` in a folder that is made first; true when made.
bool makeFile(const std::filesystem::path& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  std::filesystem::create_directories(path.parent_path());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

int lockInAnotherProcess(const std::filesystem::path& file) {
  return wintest::runSelf(std::wstring(wintest::kLockChild) + L" \"" + file.wstring() + L"\"", CREATE_NO_WINDOW);
}

TEST(OneCopy, OneHolderAtATimeInThisProcessOrAnother) {
  LockFolder folder;
  // A folder name beyond Latin-1, as a user's profile may have.
  const std::filesystem::path file = folder.path() / L"ñandú 日本" / L"vextoradesktop.lock";
  {
    const InstanceLock held = InstanceLock::acquire(file);
    ASSERT_EQ(held.state(), State::Held) << held.reason();  // its folders are made
    EXPECT_EQ(InstanceLock::acquire(file).state(), State::HeldElsewhere);
    EXPECT_EQ(lockInAnotherProcess(file), 2);
  }
  EXPECT_EQ(lockInAnotherProcess(file), 0);
  // The other process has ended, and its lock with it.
  EXPECT_EQ(InstanceLock::acquire(file).state(), State::Held);
}

TEST(OneCopy, AReadOnlyLockFileIsStillLocked) {
  // Made read-only (by a user, a sync tool, a run under another account):
  // the lock is taken through a handle for reading.
  LockFolder folder;
  const std::filesystem::path file = folder.path() / L"vextoradesktop.lock";
  ASSERT_TRUE(makeFile(file, FILE_ATTRIBUTE_READONLY));
  {
    const InstanceLock held = InstanceLock::acquire(file);
    ASSERT_EQ(held.state(), State::Held) << held.reason();
    EXPECT_EQ(lockInAnotherProcess(file), 2);
  }
  EXPECT_EQ(lockInAnotherProcess(file), 0);
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can be removed
}

TEST(OneCopy, AFolderThatCannotBeMadeTurnsTheCheckOff) {
  LockFolder folder;
  const std::filesystem::path blocker = folder.path() / L"blocker";
  ASSERT_TRUE(makeFile(blocker));
  const InstanceLock lock = InstanceLock::acquire(blocker / L"vextoradesktop" / L"vextoradesktop.lock");
  EXPECT_EQ(lock.state(), State::Unavailable);
  EXPECT_FALSE(lock.reason().empty());
}

TEST(OneCopy, EveryStartTakesEachFileItCanSoThatTwoCopiesAlwaysMeet) {
  // The database's folder cannot be made (a file in its place) when the first
  // copy starts; it can when the second one does.
  LockFolder folder;
  const std::filesystem::path blocker = folder.path() / L"vextoradesktop";
  const std::vector<std::filesystem::path> files = {blocker / L"vextoradesktop.lock",
                                                    folder.path() / L"vextoradesktop.lock"};
  ASSERT_TRUE(makeFile(blocker));
  const InstanceLock first = InstanceLock::acquireAll(files);
  ASSERT_EQ(first.state(), State::Held) << first.reason();
  ASSERT_TRUE(DeleteFileW(blocker.c_str()));
  EXPECT_EQ(InstanceLock::acquireAll(files).state(), State::HeldElsewhere);
  EXPECT_EQ(lockInAnotherProcess(files[1]), 2);
}

TEST(OneCopy, OnlyANameSurrogateReparsePointIsALink) {
  using runner::win32::LockFilePlace;
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
  constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
  // A documents folder kept by a cloud-synchronisation client: its files are
  // placeholders with a cloud tag, kept on the disk (pinned) or not.
  constexpr DWORD kPinned = 0x00080000;              // FILE_ATTRIBUTE_PINNED
  constexpr DWORD kRecallOnDataAccess = 0x00400000;  // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
  constexpr DWORD kOnDisk = FILE_ATTRIBUTE_ARCHIVE | kReparse | kPinned;
  constexpr DWORD kInTheCloud = FILE_ATTRIBUTE_ARCHIVE | kReparse | kRecallOnDataAccess;
  const struct {
    const char* what;
    DWORD attributes;
    DWORD tag;
    LockFilePlace place;
  } cases[] = {
      {"a plain file", FILE_ATTRIBUTE_ARCHIVE, 0, LockFilePlace::File},
      {"a cloud placeholder on the disk", kOnDisk, static_cast<DWORD>(IO_REPARSE_TAG_CLOUD), LockFilePlace::File},
      {"a cloud placeholder of a provider", kOnDisk, static_cast<DWORD>(IO_REPARSE_TAG_CLOUD_3), LockFilePlace::File},
      {"a cloud placeholder not on the disk", kInTheCloud, static_cast<DWORD>(IO_REPARSE_TAG_CLOUD_F), LockFilePlace::File},
      {"an older OneDrive placeholder", kOnDisk, static_cast<DWORD>(IO_REPARSE_TAG_ONEDRIVE), LockFilePlace::File},
      {"a deduplicated file", FILE_ATTRIBUTE_ARCHIVE | kReparse, static_cast<DWORD>(IO_REPARSE_TAG_DEDUP), LockFilePlace::File},
      {"a compressed system file", FILE_ATTRIBUTE_ARCHIVE | kReparse, static_cast<DWORD>(IO_REPARSE_TAG_WOF), LockFilePlace::File},
      {"a symbolic link to a file", FILE_ATTRIBUTE_ARCHIVE | kReparse, static_cast<DWORD>(IO_REPARSE_TAG_SYMLINK), LockFilePlace::Link},
      {"a symbolic link to a folder", kFolder | kReparse, static_cast<DWORD>(IO_REPARSE_TAG_SYMLINK), LockFilePlace::Link},
      {"a junction", kFolder | kReparse, static_cast<DWORD>(IO_REPARSE_TAG_MOUNT_POINT), LockFilePlace::Link},
      {"a folder", kFolder, 0, LockFilePlace::Folder},
      {"a folder kept by a cloud client", kFolder | kReparse, static_cast<DWORD>(IO_REPARSE_TAG_CLOUD), LockFilePlace::Folder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(runner::win32::lockFilePlace(c.attributes, c.tag), c.place);
  }
}

TEST(OneCopy, ALockFileAnotherProgramKeepsToItselfIsSaidAsSuchAndTriedAgain) {
  // A virus scanner or a backup tool holds it open and shares it with no one.
  using Kind = InstanceLock::Obstacle::Kind;
  LockFolder folder;
  const std::vector<std::filesystem::path> files = {folder.path() / L"vextoradesktop" / L"vextoradesktop.lock",
                                                    folder.path() / L"vextoradesktop.lock"};
  ASSERT_TRUE(makeFile(files[1]));
  HANDLE kept = CreateFileW(files[1].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(kept, INVALID_HANDLE_VALUE);
  {
    // It keeps it: after the last try the start cannot tell, and says why.
    int pauses = 0;
    const InstanceLock lock = InstanceLock::acquireAll(files, 3, [&pauses] { ++pauses; });
    EXPECT_EQ(lock.state(), State::Uncertain) << lock.reason();
    EXPECT_EQ(lock.obstacles(), (std::vector<InstanceLock::Obstacle>{{Kind::InUse, files[1]}}));
    EXPECT_EQ(pauses, 2);
  }
  // It lets go before the next try: the start holds both files.
  const InstanceLock lock = InstanceLock::acquireAll(files, 3, [&kept] {
    CloseHandle(kept);
    kept = INVALID_HANDLE_VALUE;
  });
  if (kept != INVALID_HANDLE_VALUE) CloseHandle(kept);
  ASSERT_EQ(lock.state(), State::Held) << lock.reason();
  for (const auto& file : files) EXPECT_EQ(lockInAnotherProcess(file), 2);
}

TEST(OneCopy, WhatAFailureOnTheLockFileSays) {
  using runner::win32::LockFileFailure;
  const struct {
    DWORD error;
    LockFileFailure opening;
    LockFileFailure locking;
  } cases[] = {
      {ERROR_SHARING_VIOLATION, LockFileFailure::InUse, LockFileFailure::InUse},
      // Part of the file locked by another program refuses the open; the
      // lock's own range held through another handle is another copy.
      {ERROR_LOCK_VIOLATION, LockFileFailure::InUse, LockFileFailure::HeldElsewhere},
      {ERROR_NOT_SUPPORTED, LockFileFailure::CannotHold, LockFileFailure::Lockless},
      {ERROR_INVALID_FUNCTION, LockFileFailure::CannotHold, LockFileFailure::Lockless},
      {ERROR_ACCESS_DENIED, LockFileFailure::CannotHold, LockFileFailure::CannotHold},
      {ERROR_DISK_FULL, LockFileFailure::Passing, LockFileFailure::Passing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(runner::win32::openFailure(c.error), c.opening);
    EXPECT_EQ(runner::win32::lockFailure(c.error), c.locking);
  }
}

// Makes `place` a junction to `target` (a folder's link); true when made.
bool makeJunction(const std::filesystem::path& place, const std::filesystem::path& target) {
  if (!CreateDirectoryW(place.c_str(), nullptr)) return false;
  HANDLE folder = CreateFileW(place.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  // The mount-point reparse data: the NT path of the target, then an empty
  // printed name, each closed by a NUL.
  const std::wstring substitute = L"\\??\\" + target.wstring();
  const USHORT nameBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
  std::vector<BYTE> buffer(8 + 8 + nameBytes + 2 * sizeof(wchar_t), 0);
  auto put16 = [&buffer](std::size_t at, USHORT value) { std::memcpy(buffer.data() + at, &value, sizeof(value)); };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, sizeof(tag));
  put16(4, static_cast<USHORT>(buffer.size() - 8));  // the data after the header
  put16(8, 0);                                        // substitute name: offset,
  put16(10, nameBytes);                               // length
  put16(12, static_cast<USHORT>(nameBytes + sizeof(wchar_t)));  // printed name: offset,
  put16(14, 0);                                                  // length
  std::memcpy(buffer.data() + 16, substitute.data(), nameBytes);
  DWORD returned = 0;
  const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    nullptr, 0, &returned, nullptr);
  CloseHandle(folder);
  if (!made) RemoveDirectoryW(place.c_str());
  return made;
}

// Something other than a file in a lock file's place, in a folder that could
// hold the file: in the way, named, and never followed.
TEST(OneCopy, AFolderInTheLockFilesPlaceIsInTheWay) {
  using Kind = InstanceLock::Obstacle::Kind;
  LockFolder folder;
  const std::filesystem::path place = folder.path() / L"vextoradesktop.lock";
  ASSERT_TRUE(std::filesystem::create_directories(place));
  const InstanceLock lock = InstanceLock::acquire(place);
  EXPECT_EQ(lock.state(), State::Uncertain) << lock.reason();
  EXPECT_EQ(lock.obstacles(), (std::vector<InstanceLock::Obstacle>{{Kind::Folder, place}}));
}

TEST(OneCopy, ALinkInTheLockFilesPlaceIsInTheWayAndNotFollowed) {
  using Kind = InstanceLock::Obstacle::Kind;
  LockFolder folder;
  const std::filesystem::path place = folder.path() / L"vextoradesktop.lock";
  const std::filesystem::path file = folder.path() / L"elsewhere.lock";
  const std::filesystem::path other = folder.path() / L"elsewhere";
  ASSERT_TRUE(std::filesystem::create_directories(other));
  const struct {
    const char* what;
    std::function<bool()> make;
  } cases[] = {
      {"a symbolic link to a file not there",
       [&] { return CreateSymbolicLinkW(place.c_str(), file.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0; }},
      {"a junction", [&] { return makeJunction(place, other); }},
  };
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only what this Windows (or Wine) makes: a link it reports as one.
    if (!c.make()) continue;
    const DWORD attributes = GetFileAttributesW(place.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      std::filesystem::remove(place);
      continue;
    }
    ++made;
    const InstanceLock lock = InstanceLock::acquire(place);
    EXPECT_EQ(lock.state(), State::Uncertain) << lock.reason();
    EXPECT_EQ(lock.obstacles(), (std::vector<InstanceLock::Obstacle>{{Kind::Link, place}}));
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);  // nothing made where it points
    EXPECT_TRUE(std::filesystem::is_empty(other));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveDirectoryW(place.c_str());
    } else {
      DeleteFileW(place.c_str());
    }
  }
  if (made == 0) GTEST_SKIP() << "no link can be made here";
}

TEST(OneCopy, TheRunningCopysWindowIsRestoredAndBroughtForward) {
  const std::wstring title = L"Vextora Desktop v0 (" + std::to_wstring(GetCurrentProcessId()) + L")";
  EXPECT_FALSE(runner::win32::bringWindowForward(title));
  HWND window = CreateWindowExW(0, L"STATIC", title.c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 320, 200, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!window && std::getenv("VX_WINDOWS_DISPLAY")) FAIL() << "no window can be made, though the run has a display";
  if (!window) GTEST_SKIP() << "no window can be made here";
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));
  EXPECT_TRUE(runner::win32::bringWindowForward(title));
  EXPECT_FALSE(IsIconic(window));
  DestroyWindow(window);
}

TEST(OneCopy, TheRunningMarkIsSeenFromAnotherProcessUntilTheLastHolderEnds) {
  const std::wstring name = L"Global\\VextoraDesktopTest-" + std::to_wstring(GetCurrentProcessId());
  const auto markInAnotherProcess = [&name] {
    return wintest::runSelf(std::wstring(wintest::kMarkChild) + L" \"" + name + L"\"", CREATE_NO_WINDOW);
  };
  EXPECT_EQ(markInAnotherProcess(), 1);
  // The first child's mark went with it.
  EXPECT_EQ(markInAnotherProcess(), 1);
  ASSERT_EQ(runner::win32::holdRunningMark(name.c_str()), "");
  // Held here for the rest of this process: another process sees it.
  EXPECT_EQ(markInAnotherProcess(), 0);
}

}  // namespace
