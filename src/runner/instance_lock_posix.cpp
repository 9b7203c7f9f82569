#include "runner/instance_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runner {

namespace {

// Failures that say the folder cannot hold a lock file, the same for every
// start until someone changes the folder: it is missing and cannot be made
// (a file in its place, no right to make it), it is read-only, or something
// other than a file, or a link, takes the lock file's name. Any other failure
// (a full disk, no descriptors left, an I/O error) may pass.
bool cannotHold(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EEXIST:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
    case ENAMETOOLONG:
    case ENXIO:
    case ENODEV:
      return true;
    default:
      return false;
  }
}

std::string why(int error) { return std::strerror(error); }

}  // namespace

InstanceLock InstanceLock::acquire(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    return {cannotHold(error.value()) ? State::Unavailable : State::Uncertain,
            "cannot make " + file.parent_path().string() + ": " + error.message()};
  }
  // Close-on-exec: a program started from here (a browser opened for an
  // address) must not keep the lock after this copy has ended. No link is
  // followed (a link left in its place would lock, or make, a file
  // elsewhere), and nothing waits (a pipe in its place).
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int writeError = errno;
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) {
      // No file there, and none can be made: the folder cannot hold one.
      const int statError = errno;
      return {cannotHold(statError) ? State::Unavailable : State::Uncertain,
              "cannot make " + file.string() + ": " + why(writeError)};
    }
    // The lock needs no write access: a file that exists but cannot be
    // written is locked through a descriptor for reading.
    fd = ::open(file.c_str(), O_RDONLY | kFlags);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
      // Another account's, most likely, whose copy this start cannot see.
      return {State::HeldElsewhere, file.string() + " may not be opened: " + why(errno)};
    }
  }
  if (fd < 0) {
    const int openError = errno;
    if (openError == ELOOP) return {State::Unavailable, file.string() + " is a link: not followed"};
    return {cannotHold(openError) ? State::Unavailable : State::Uncertain,
            "cannot open " + file.string() + ": " + why(openError)};
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int statError = errno;
    ::close(fd);
    return {State::Uncertain, "cannot read " + file.string() + ": " + why(statError)};
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return {State::Unavailable, file.string() + " is not a file"};
  }
  // flock: a lock of this open file, so a second open in the same process
  // is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    ::close(fd);
    if (reason == EWOULDBLOCK) return InstanceLock(State::HeldElsewhere, {});
    // A file system without locks holds none, at any start.
    const State state = reason == EOPNOTSUPP || reason == ENOSYS || reason == EINVAL ? State::Unavailable : State::Uncertain;
    return {state, "cannot lock " + file.string() + ": " + why(reason)};
  }
  return InstanceLock(static_cast<std::intptr_t>(fd));
}

void InstanceLock::closeNative(std::intptr_t native) { ::close(static_cast<int>(native)); }

}  // namespace runner
