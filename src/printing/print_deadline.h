#pragma once

// The one time budget of a print: everything one print step waits for from
// the printer or the print system shares it.
#include <QDeadlineTimer>

#include <chrono>

namespace printing {

// How long one print step may wait in all: a ticket's send (the printers
// channel's offline test and print call, the USB channel's device list and
// send, or a network printer's connection and write) or the settings' list of
// the system's printers with its default. A Windows ticket asks the print
// system three questions one after the other (the offline test; the print
// call opens the printer and asks its state again before it starts the job),
// so a print system that answers each in well under a third of this prints,
// and one that does not fails once, within this, whatever it does after.
inline constexpr std::chrono::seconds kPrintTimeBudget{20};
std::chrono::milliseconds printTimeBudget();
void setPrintTimeBudget(std::chrono::milliseconds budget);  // tests

// The end of one print step's budget: printTimeBudget() from its making. A
// value, passed to every call of the step; each waits at most remaining().
class PrintDeadline {
 public:
  PrintDeadline();

  // The time left, rounded up to whole milliseconds; zero once it has passed.
  std::chrono::milliseconds remaining() const;

 private:
  QDeadlineTimer _end;
};

}  // namespace printing
