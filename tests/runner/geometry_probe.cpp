// Opens the main window with a stub module and prints "x y width height" of it
// in device pixels once it is shown, then the arguments the module received
// (one line, separated by '|'), then closes it.
#include "runner/program.h"

#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
  return runner::runProgram(argc, argv, [](QWidget* window, const QStringList& arguments, std::function<void()> ready) {
    QTimer::singleShot(0, window, [window, ready, arguments] {
      ready();
      const qreal scale = window->devicePixelRatioF();
      const QPixmap frame = window->grab();  // rendered in device pixels
      const QPoint origin = window->frameGeometry().topLeft();
      std::printf("%ld %ld %lld %lld\n", std::lround(origin.x() * scale), std::lround(origin.y() * scale),
                  static_cast<long long>(frame.width()), static_cast<long long>(frame.height()));
      std::printf("%s\n", arguments.join(QLatin1Char('|')).toUtf8().constData());
      std::fflush(stdout);
      window->close();
    });
    return true;
  });
}
