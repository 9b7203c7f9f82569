// A bare Qt window program, the floor of bench/startup: an application and an
// empty main window of the program's size, ended by the first painted frame.
#include "first_frame_probe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FirstFrameProbe probe;
  app.installEventFilter(&probe);
  QMainWindow window;
  window.resize(1280, 720);
  window.show();
  return QApplication::exec();
}
