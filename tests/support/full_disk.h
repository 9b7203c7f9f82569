#pragma once

// A disk that fills up while a file is written: while a FullDisk lives, no
// file of this process can grow past `bytes` (the file-size limit of the
// process, RLIMIT_FSIZE). A write that crosses the limit writes what fits and
// then fails, as a write onto a full file system does; files that are
// already larger stay as they are. Needs no mount, so it works without
// privileges. Not for tests whose other threads write files meanwhile.
//
// Windows has no such limit: a test that fills the disk starts with
// VX_NEEDS_FULL_DISK(), which skips it there and says why.
#include "support/windows_skip.h"

#include <gtest/gtest.h>

#include <cstdint>

#define VX_NEEDS_FULL_DISK() \
  VX_SKIP_ON_WINDOWS("a full disk is made with the file-size limit of the process (RLIMIT_FSIZE), which Windows does not have")

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace testsupport {

#ifdef _WIN32
class FullDisk {
 public:
  explicit FullDisk(std::uint64_t) { ADD_FAILURE() << "no full disk on Windows: the test must start with VX_NEEDS_FULL_DISK()"; }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
};
#else
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) {
    // Crossing the limit raises SIGXFSZ, which would end the process: ignored,
    // the write fails with EFBIG instead.
    _previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &_previous), 0);
    rlimit limited = _previous;
    limited.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &_previous);
    std::signal(SIGXFSZ, _previousSignal);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit _previous{};
  void (*_previousSignal)(int) = SIG_DFL;
};
#endif

}  // namespace testsupport
