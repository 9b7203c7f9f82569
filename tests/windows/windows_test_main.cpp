// The Windows tests: GoogleTest, or one of the child runs that the tests start.
#include "child_process.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

int main(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide && count >= 2 && std::wstring(wide[1]).rfind(L"--vx-", 0) == 0) {
    const std::wstring mode = wide[1];
    LocalFree(wide);
    return wintest::runChild(mode);
  }
  if (wide) LocalFree(wide);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
