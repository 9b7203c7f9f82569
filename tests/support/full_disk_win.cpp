// The full disk on Windows: the temporary folder's own small file system,
// filled (support/full_disk.h).
#include "support/full_disk.h"

#include <QDir>
#include <QString>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace testsupport {
namespace {

// The largest file system a FullDisk fills: one of its own, a few dozen
// megabytes (scripts/windows-data-tests.sh), never a computer's disk.
constexpr std::uint64_t kLargestFilled = std::uint64_t{1} << 30;

QString temporaryFolder() { return QDir::toNativeSeparators(QDir::tempPath()); }

std::wstring wide(const QString& text) { return text.toStdWString(); }

std::string lastError() { return qt_error_string(static_cast<int>(GetLastError())).toStdString(); }

struct Room {
  std::uint64_t free = 0;
  std::uint64_t total = 0;
};

// The room of the file system `folder` is on; none, with why, when it cannot be read.
std::optional<Room> roomOf(const QString& folder, std::string* why) {
  ULARGE_INTEGER available{}, total{}, free{};
  if (!GetDiskFreeSpaceExW(wide(folder).c_str(), &available, &total, &free)) {
    *why = "the room of the temporary folder's file system (" + folder.toStdString() + ") cannot be read: " + lastError();
    return std::nullopt;
  }
  return Room{available.QuadPart, total.QuadPart};
}

}  // namespace

std::string whyNoFullDisk() {
  const QString folder = temporaryFolder();
  std::string why;
  const std::optional<Room> room = roomOf(folder, &why);
  if (!room) return why;
  if (room->total > kLargestFilled) {
    return "Windows has no file-size limit of a process, and the temporary folder (" + folder.toStdString() +
           ") is on a file system of " + std::to_string(room->total >> 20) +
           " MB, not on a small one of its own that a test may fill";
  }
  return {};
}

FullDisk::FullDisk(std::uint64_t bytes) {
  if (const std::string why = whyNoFullDisk(); !why.empty()) {
    ADD_FAILURE() << "no full disk here, the test must start with VX_NEEDS_FULL_DISK(): " << why;
    return;
  }
  const QString folder = temporaryFolder();
  std::string why;
  const std::optional<Room> before = roomOf(folder, &why);
  if (!before) {
    ADD_FAILURE() << why;
    return;
  }
  // Removed when its handle is closed: when the FullDisk ends, or with the
  // process, whatever ends it.
  const QString fillerPath = folder + QStringLiteral("\\vx-full-disk-%1.fill").arg(GetCurrentProcessId());
  HANDLE filler = CreateFileW(wide(fillerPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (filler == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "the disk cannot be filled, " << fillerPath.toStdString() << ": " << lastError();
    return;
  }
  _filler = filler;
  // The room but `bytes`: the file system gives whole units, so what is left
  // of the last one is the filling file's and `bytes` round down to units.
  std::uint64_t left = before->free > bytes ? before->free - bytes : 0;
  const std::vector<char> chunk(std::size_t{1} << 20, '\0');
  while (left > 0) {
    const DWORD size = static_cast<DWORD>(std::min<std::uint64_t>(left, chunk.size()));
    DWORD written = 0;
    if (!WriteFile(filler, chunk.data(), size, &written, nullptr)) {
      // Full sooner than its room said (a file system's own records): full all the same.
      const DWORD error = GetLastError();
      if (error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL) {
        ADD_FAILURE() << "the disk cannot be filled, " << fillerPath.toStdString() << ": " << lastError();
      }
      break;
    }
    left -= std::min<std::uint64_t>(written, left);
  }
  if (const std::optional<Room> after = roomOf(folder, &why)) {
    EXPECT_LE(after->free, bytes) << "the disk still has room after filling " << fillerPath.toStdString();
  } else {
    ADD_FAILURE() << why;
  }
}

FullDisk::~FullDisk() {
  if (_filler) CloseHandle(static_cast<HANDLE>(_filler));
}

}  // namespace testsupport
