/*
 * Holds work in a shared list until the first frame is reported, then posts it to the event loop.
 * The state has no lock, so callers must stay on one thread.
 */
#include "shell/first_frame.h"

#include <QCoreApplication>
#include <QTimer>

#include <vector>

namespace shell::first_frame {

namespace {

struct State {
  bool shown = false;
  std::vector<std::function<void()>> waiting;
};

State& state() {
  static State s;
  return s;
}

void runLater(std::function<void()> work) {
  QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

}  // namespace

void whenShown(std::function<void()> work) {
  if (!work) return;
  if (state().shown) {
    runLater(std::move(work));
  } else {
    state().waiting.push_back(std::move(work));
  }
}

void markShown() {
  State& s = state();
  if (s.shown) return;
  // Set before the list is emptied, so that a second report returns early.
  s.shown = true;
  std::vector<std::function<void()>> waiting;
  waiting.swap(s.waiting);
  for (auto& work : waiting) runLater(std::move(work));
}

bool shown() { return state().shown; }

void resetForTests() { state() = State{}; }

}  // namespace shell::first_frame
