#include "runner/instance_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace runner {

InstanceLock InstanceLock::acquire(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return {State::Unavailable, "cannot make " + file.parent_path().string() + ": " + error.message()};
  // Close-on-exec: a program started from here (a browser opened for an
  // address) must not keep the lock after this copy has ended.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // The lock needs no write access: a file that exists but cannot be
    // written is locked through a descriptor for reading.
    const int writeError = errno;
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {State::Unavailable, "cannot open " + file.string() + ": " + std::strerror(writeError)};
  }
  if (fd < 0) return {State::Unavailable, "cannot open " + file.string() + ": " + std::strerror(errno)};
  // flock: a lock of this open file, so a second open in the same process
  // is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    ::close(fd);
    if (reason == EWOULDBLOCK) return {State::HeldElsewhere, {}};
    return {State::Unavailable, "cannot lock " + file.string() + ": " + std::strerror(reason)};
  }
  return {State::Held, {}, fd};
}

void InstanceLock::closeNative(std::intptr_t native) { ::close(static_cast<int>(native)); }

}  // namespace runner
