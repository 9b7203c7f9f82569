#include "main_window.h"

#include "program.h"

#include <QCoreApplication>
#include <QWindow>

#ifdef _WIN32
#include "win32/system_theme.h"

#include <windows.h>
#endif

namespace runner {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(runner::windowTitle());
  // The origin is the outer window's, as the system places it; the size is the
  // content's.
  move(kWindowOrigin);
  resize(kWindowSize);
}

bool MainWindow::createNative() {
  create();
  if (!windowHandle()) return false;
#ifdef _WIN32
  win32::applySystemTheme(reinterpret_cast<HWND>(winId()));
#endif
  return true;
}

void MainWindow::quit() {
  if (!isVisible()) {
    QCoreApplication::quit();
    return;
  }
  close();
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef _WIN32
  // The user switched the app theme: the title bar follows.
  const auto* msg = static_cast<const MSG*>(message);
  if (msg && msg->message == WM_DWMCOLORIZATIONCOLORCHANGED) win32::applySystemTheme(msg->hwnd);
#endif
  return QMainWindow::nativeEvent(eventType, message, result);
}

}  // namespace runner
