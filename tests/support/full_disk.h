#pragma once

// A disk that fills up while a file is written: while a FullDisk lives, a
// write that needs more than `bytes` of room writes what fits and then fails,
// as a write onto a full file system does. Not for tests whose other threads
// write files meanwhile.
//
// Linux: no file of this process can grow past `bytes` (the file-size limit
// of the process, RLIMIT_FSIZE); files that are already larger stay as they
// are. Needs no mount, so it works without privileges.
//
// Windows has no such limit: there the file system of the temporary folder,
// which holds every test's home (its stores, databases and copies), is filled
// by a file of the FullDisk's own until no more than `bytes` stay free, in
// the file system's units of allocation (1 and 8 leave none; a file still
// grows into the rest of its last unit, as on any full disk). The file goes
// when the FullDisk ends, and the room with it. Only a small file system of
// its own is ever filled, never a computer's disk: scripts/windows-data-tests.sh
// mounts one as each program's temporary folder under Wine. A test that fills
// the disk starts with VX_NEEDS_FULL_DISK(), which skips it, saying why,
// where the temporary folder is on no such file system.
#include "support/windows_skip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#ifdef _WIN32
#define VX_NEEDS_FULL_DISK()                                                                   \
  do {                                                                                         \
    if (const std::string why = testsupport::whyNoFullDisk(); !why.empty()) GTEST_SKIP() << why; \
  } while (false)
#else
#define VX_NEEDS_FULL_DISK() static_cast<void>(0)
#include <csignal>
#include <sys/resource.h>
#endif

namespace testsupport {

#ifdef _WIN32
// Why the disk cannot be filled here (the temporary folder is on a file
// system larger than a small one of its own, or its room cannot be read);
// empty when it can.
std::string whyNoFullDisk();

class FullDisk {
 public:
  explicit FullDisk(std::uint64_t bytes);
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  void* _filler = nullptr;  // the filling file's handle, which removes it when closed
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
