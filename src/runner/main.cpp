// The desktop program: opens the main window and runs the application module in it.
#include "appcore.h"
#include "runner/program.h"

int main(int argc, char** argv) { return runner::runProgram(argc, argv, &appcoreRun); }
