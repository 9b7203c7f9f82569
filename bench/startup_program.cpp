// The desktop program as bench/startup starts it: the program's own run
// (runner::runProgram with the application module's entry point), ended by
// the first painted frame.
#include "appcore.h"
#include "first_frame_probe.h"
#include "runner/program.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FirstFrameProbe probe;
  app.installEventFilter(&probe);
  return runner::runProgram(argc, argv, &appcoreRun);
}
