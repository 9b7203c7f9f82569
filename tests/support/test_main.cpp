// GoogleTest main with a QApplication on the offscreen platform.
#include "platform/regular_expression_jit.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>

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
  // On Windows the offscreen platform knows only the fonts of one folder
  // (QT_QPA_FONTDIR), not the system's: without any, a text is measured with
  // whatever font a test before it registered (the icons' font has no
  // letters, and every text then measures nothing). The system's font folder,
  // or the one VX_TEST_FONTS names (Wine passes no QT_ variable on, and keeps
  // its fonts outside the prefix: scripts/windows-data-tests.sh names them).
  if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
    QString fonts = qEnvironmentVariable("VX_TEST_FONTS");
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (fonts.isEmpty() && length > 0 && length < MAX_PATH) {
      fonts = QString::fromWCharArray(windows, int(length)) + QStringLiteral("\\Fonts");
    }
    qputenv("QT_QPA_FONTDIR", fonts.toLocal8Bit());
  }
#endif
  QApplication app(argc, argv);
#ifdef _WIN32
  // Texts in the face the system draws its own in, as the Windows platform
  // does: its message font (Segoe UI), or Segoe UI or Tahoma where the folder
  // has no file of that face (Wine's folder has Tahoma).
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  QStringList faces{QStringLiteral("Segoe UI"), QStringLiteral("Tahoma")};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
    faces.prepend(QString::fromWCharArray(metrics.lfMessageFont.lfFaceName));
  }
  for (const QString& face : faces) {
    if (QFontDatabase::hasFamily(face)) {
      QFont font = QApplication::font();
      font.setFamilies({face});
      QApplication::setFont(font);
      break;
    }
  }
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
