#include "runner/instance_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runner {

namespace {

using Kind = InstanceLock::Obstacle::Kind;

// Failures that say the folder cannot hold a lock file, the same for every
// start until someone changes the folder: it is missing and cannot be made
// (a file in its place, no right to make it), or it is read-only. Any other
// failure (a full disk, no descriptors left, an I/O error) may pass.
bool cannotHold(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EEXIST:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENAMETOOLONG:
      return true;
    default:
      return false;
  }
}

std::string why(int error) { return std::strerror(error); }

// What other than a plain file `mode` describes.
Kind nonFile(mode_t mode) {
  if (S_ISLNK(mode)) return Kind::Link;
  if (S_ISDIR(mode)) return Kind::Folder;
  return Kind::Special;
}

// Whether this account may remove a file of `owner` from `folder`: it may
// change the folder, and a folder with the sticky bit (one shared by several
// accounts) leaves each file to its owner and the folder's.
bool mayRemove(const std::filesystem::path& folder, uid_t owner) {
  struct stat status {};
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 || ::stat(folder.c_str(), &status) != 0) {
    return false;
  }
  const uid_t self = ::geteuid();
  return (status.st_mode & S_ISVTX) == 0 || self == owner || self == status.st_uid;
}

}  // namespace

InstanceLock InstanceLock::acquire(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    const std::string reason = "cannot make " + folder.string() + ": " + error.message();
    if (cannotHold(error.value())) return {State::Unavailable, reason};
    return {Obstacle{Kind::Passing, file}, reason};
  }
  // Close-on-exec: a program started from here (a browser opened for an
  // address) must not keep the lock after this copy has ended. No link is
  // followed (a link left in its place would lock, or make, a file
  // elsewhere), and nothing waits (a pipe in its place).
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
  struct stat status {};
  if (fd < 0) {
    const int openError = errno;
    if (::lstat(file.c_str(), &status) != 0) {
      const int statError = errno;
      if (statError == EACCES) {
        // The folder is closed to this account (the folders above it were
        // looked into when it was found or made): a lock file may be there,
        // held by a copy of another account, that this start cannot see.
        return {Obstacle{Kind::ClosedFolder, folder}, "cannot look into " + folder.string() + ": " + why(statError)};
      }
      // No file there, and none can be made: the folder cannot hold one.
      const std::string reason = "cannot make " + file.string() + ": " + why(openError);
      if (cannotHold(statError) && cannotHold(openError)) return {State::Unavailable, reason};
      return {Obstacle{Kind::Passing, file}, reason};
    }
    // Anything but a file is told below, with what was found.
    if (S_ISREG(status.st_mode)) {
      if (openError != EACCES && openError != EPERM && openError != EROFS) {
        return {Obstacle{Kind::Passing, file}, "cannot open " + file.string() + ": " + why(openError)};
      }
      // The lock needs no write access: a file that exists but cannot be
      // written is locked through a descriptor for reading.
      fd = ::open(file.c_str(), O_RDONLY | kFlags);
      if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        // Another account's, most likely: whether its copy runs cannot be
        // seen from here, and only a person can say whether it may go.
        const std::string said = file.string() + " may not be opened: " + why(errno);
        if (mayRemove(folder, status.st_uid)) return {Obstacle{Kind::ForeignFile, file}, said};
        return {Obstacle{Kind::ForeignFileKept, file}, said + ", nor removed by this account"};
      }
      if (fd < 0) return {Obstacle{Kind::Passing, file}, "cannot open " + file.string() + ": " + why(errno)};
    }
  }
  if (fd >= 0 && ::fstat(fd, &status) != 0) {
    const int statError = errno;
    ::close(fd);
    return {Obstacle{Kind::Passing, file}, "cannot read " + file.string() + ": " + why(statError)};
  }
  if (!S_ISREG(status.st_mode)) {
    if (fd >= 0) ::close(fd);
    // Whether the folder could hold the file: a start that finds it writable
    // could, after this is removed, make and lock the file there.
    const bool takes = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    const int folderError = takes ? 0 : errno;
    const FolderAnswer answer = takes                    ? FolderAnswer::Takes
                                : cannotHold(folderError) ? FolderAnswer::Refuses
                                                         : FolderAnswer::Failed;
    return notAFile(file, file.string(), nonFile(status.st_mode), answer, takes ? "" : why(folderError));
  }
  // flock: a lock of this open file, so a second open in the same process
  // is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    ::close(fd);
    if (reason == EWOULDBLOCK) return InstanceLock(State::HeldElsewhere, {});
    const std::string said = "cannot lock " + file.string() + ": " + why(reason);
    // A file system without locks holds none, at any start, while the
    // stores beside the file can be written.
    if (reason == EOPNOTSUPP || reason == ENOSYS || reason == EINVAL) {
      InstanceLock lockless(State::Unguarded, said);
      lockless._obstacles = {Obstacle{Kind::Lockless, file}};
      return lockless;
    }
    // No lock record granted: on a network folder, its lock service does
    // not answer (it may come back).
    if (reason == ENOLCK) return {Obstacle{Kind::NoLocks, file}, said};
    return {Obstacle{Kind::Passing, file}, said};
  }
  return InstanceLock(static_cast<std::intptr_t>(fd));
}

void InstanceLock::closeNative(std::intptr_t native) { ::close(static_cast<int>(native)); }

}  // namespace runner
