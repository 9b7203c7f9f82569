// The desktop program as bench/startup starts it: the program's own run
// (runner::runProgram with the application module's entry point, which makes
// the application), ended by the first painted frame.
#include "appcore.h"
#include "first_frame_probe.h"
#include "runner/program.h"

#include <QCoreApplication>

namespace {

// Installed as the application is made, before anything is shown.
void installProbe() { QCoreApplication::instance()->installEventFilter(new FirstFrameProbe()); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

int main(int argc, char** argv) { return runner::runProgram(argc, argv, &appcoreRun); }
