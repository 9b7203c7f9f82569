// GoogleTest main with a QApplication on the offscreen platform.
#include "platform/regular_expression_jit.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  platform::keepRegularExpressionsOffTheJit();
#ifdef _WIN32
  // The temporary folders (every test's home) below VX_TEST_TEMP when it is
  // set: scripts/windows-data-tests.sh names it beyond Latin-1, as a user's
  // profile folder may be named. Set in UTF-16: the C runtime's narrow
  // environment would lose what the code page cannot hold.
  if (const QString temp = qEnvironmentVariable("VX_TEST_TEMP"); !temp.isEmpty()) {
    QDir().mkpath(temp);
    for (const wchar_t* name : {L"TMP", L"TEMP"}) SetEnvironmentVariableW(name, reinterpret_cast<LPCWSTR>(temp.utf16()));
  }
#endif
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
