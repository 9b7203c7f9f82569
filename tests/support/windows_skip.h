#pragma once

// Skips a test on Windows, saying why: for what Windows does not have (a
// file mode, a file-size limit, a key file of the secret store), never for a
// difference the program must handle.
#include <gtest/gtest.h>

#ifdef _WIN32
#define VX_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define VX_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

namespace testsupport {

// The secret store of Windows is DPAPI's (tests/windows, Dpapi.*): no key file.
inline constexpr char kNoSecretKeyFile[] =
    "the secret store on Windows is DPAPI's and keeps no key file (tests/windows: Dpapi.*)";
// Windows keeps no owner, group and other bits, and QFile::link makes a shortcut there.
inline constexpr char kNoFileModes[] = "Windows keeps no file mode bits (owner, group, others)";
inline constexpr char kNoLinks[] = "QFile::link makes a shell shortcut (.lnk) on Windows, not a link the file system follows";

}  // namespace testsupport
