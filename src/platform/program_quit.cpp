/*
 * Keeps the words of each live hold in one map keyed by a rising serial; whether that map is empty
 * decides if the quit can be released. A hold adds its entry when built and takes it out when
 * destroyed.
 */
#include "platform/program_quit.h"

#include <algorithm>

namespace platform {

ProgramQuit& ProgramQuit::instance() {
  static auto* quit = new ProgramQuit;  // never destroyed: a hold may go during static destruction
  return *quit;
}

ProgramQuit::CutShort ProgramQuit::postedAgain() {
  return {QStringLiteral("ese registro se enviará de nuevo la próxima vez que se inicie el programa"),
          QStringLiteral("el próximo inicio enviará de nuevo ese registro")};
}

ProgramQuit::Hold::Hold(CutShort ifCutShort) {
  ProgramQuit& quit = instance();
  _serial = quit._nextSerial++;
  quit._cutShort.emplace(_serial, std::move(ifCutShort));
}

ProgramQuit::Hold::~Hold() {
  if (!_held) return;
  ProgramQuit& quit = instance();
  quit._cutShort.erase(_serial);
  emit quit.holdEnded(_ending, _words);
  if (!quit._cutShort.empty()) return;
  QMetaObject::invokeMethod(
      &quit,
      [&quit] {
        // Checked again when the event loop gets here: a hold taken in between keeps the quit
        // waiting, and its own end queues the next check.
        if (quit._cutShort.empty()) emit quit.released();
      },
      Qt::QueuedConnection);
}

std::vector<ProgramQuit::CutShort> ProgramQuit::cutShort() const {
  std::vector<CutShort> words;
  for (const auto& [serial, said] : _cutShort) {
    if (std::find(words.begin(), words.end(), said) == words.end()) words.push_back(said);
  }
  return words;
}

void ProgramQuit::begin() { emit quitting(); }

}  // namespace platform
