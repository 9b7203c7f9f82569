#include "appcore.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Vextora Desktop v%1 (%2)").arg(QStringLiteral(VX_VERSION), QStringLiteral(VX_BUILD_NUMBER)));
  window.setGeometry(10, 10, 1280, 720);
  QStringList args = QApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  if (!appcoreRun(&window, args, [&window] { window.show(); })) return 1;
  return app.exec();
}
