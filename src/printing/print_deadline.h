#pragma once

// The one time budget of a print: everything one print step waits for from
// the printer or the print system shares it.
#include <QDeadlineTimer>

#include <chrono>
#include <memory>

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
//
// The end is a precise timer of the thread that makes the deadline (the
// thread that runs the step and its calls' time-outs): the budget has passed
// once that timer has fired, not when the clock says so. Timers of one thread
// fire in the order they are due however late the thread runs, so a call made
// before the timer fired is made (with at least a millisecond to wait), and
// the call after one whose time-out took the rest of the budget is not: a busy
// machine that runs the step late changes neither which calls are made nor in
// what order the step's waits end.
class PrintDeadline {
 public:
  PrintDeadline();

  // Zero once the budget has passed; else the time left, rounded up to whole
  // milliseconds, at least one.
  std::chrono::milliseconds remaining() const;

 private:
  struct End;
  std::shared_ptr<End> _end;
};

}  // namespace printing
