// The one-copy check on Windows: the lock file beside the user's stores, and
// the running copy's window brought forward by a second start.
#include "child_process.h"
#include "runner/instance_lock.h"
#include "runner/win32/window_forward.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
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

TEST(OneCopy, TheRunningCopysWindowIsRestoredAndBroughtForward) {
  const std::wstring title = L"Vextora Desktop v0 (" + std::to_wstring(GetCurrentProcessId()) + L")";
  EXPECT_FALSE(runner::win32::bringWindowForward(title));
  HWND window = CreateWindowExW(0, L"STATIC", title.c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 320, 200, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!window) GTEST_SKIP() << "no window can be made here";
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));
  EXPECT_TRUE(runner::win32::bringWindowForward(title));
  EXPECT_FALSE(IsIconic(window));
  DestroyWindow(window);
}

}  // namespace
