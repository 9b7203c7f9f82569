#include "platform/program_quit.h"

namespace platform {

ProgramQuit& ProgramQuit::instance() {
  static auto* quit = new ProgramQuit;  // never destroyed: a hold may go during static destruction
  return *quit;
}

ProgramQuit::Hold::Hold() { ++instance()._holds; }

ProgramQuit::Hold::~Hold() {
  if (!_held) return;
  ProgramQuit& quit = instance();
  --quit._holds;
  emit quit.holdEnded(_ending, _words);
  if (quit._holds > 0) return;
  QMetaObject::invokeMethod(
      &quit,
      [&quit] {
        if (quit._holds == 0) emit quit.released();
      },
      Qt::QueuedConnection);
}

void ProgramQuit::begin() { emit quitting(); }

}  // namespace platform
