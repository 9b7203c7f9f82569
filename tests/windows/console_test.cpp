// Attaching to the console of the prompt the program was started from.
#include "child_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Whether this test program has a console for a child to attach to. Wine
// started without a terminal (as in CI) gives it none and cannot make one:
// these tests then skip, and the check stays a manual one (docs/WINDOWS.md).
bool haveConsole() { return GetConsoleCP() != 0 || AllocConsole() != 0; }

TEST(Console, AProgramWithoutStandardHandlesWritesItsLinesToTheParentsConsole) {
  if (!haveConsole()) GTEST_SKIP() << "no console to attach to (Wine without a terminal)";
  // DETACHED_PROCESS: no console of its own, no standard handles, as a
  // graphical program started from a prompt.
  EXPECT_EQ(wintest::runSelf(wintest::kConsoleChild, DETACHED_PROCESS), 0)
      << "2: not attached, 3: standard output reaches nothing, 4: not the console, 5/6: writing failed";
}

TEST(Console, ARedirectionStaysWhereItWas) {
  if (!haveConsole()) GTEST_SKIP() << "no console to attach to (Wine without a terminal)";
  wchar_t folder[MAX_PATH];
  wchar_t path[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameW(folder, L"vxc", 0, path), 0u);
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const int code = wintest::runSelf(wintest::kRedirectedChild, DETACHED_PROCESS, file);
  CloseHandle(file);
  EXPECT_EQ(code, 0);

  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  in.close();
  DeleteFileW(path);
  EXPECT_NE(content.str().find("console child: a log line"), std::string::npos) << content.str();
  EXPECT_NE(content.str().find("console child: an error line"), std::string::npos) << content.str();
}

}  // namespace
