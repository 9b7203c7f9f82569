#include "printing/print_deadline.h"

#include <QTimer>

#include <algorithm>

namespace printing {
namespace {

std::chrono::milliseconds& currentBudget() {
  static std::chrono::milliseconds budget = kPrintTimeBudget;
  return budget;
}

}  // namespace

std::chrono::milliseconds printTimeBudget() { return currentBudget(); }
void setPrintTimeBudget(std::chrono::milliseconds budget) { currentBudget() = budget; }

struct PrintDeadline::End {
  explicit End(std::chrono::milliseconds budget) {
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [this] { passed = true; });
    timer.start(budget);
    // Read after the timer started: a call's time-out of remaining() is never
    // due before the timer.
    clock = QDeadlineTimer(budget, Qt::PreciseTimer);
  }

  bool passed = false;
  QDeadlineTimer clock;
  QTimer timer;
};

PrintDeadline::PrintDeadline() : _end(std::make_shared<End>(currentBudget())) {}

std::chrono::milliseconds PrintDeadline::remaining() const {
  if (_end->passed) return std::chrono::milliseconds(0);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(_end->clock.remainingTimeAsDuration());
  return std::max(left, std::chrono::milliseconds(1));
}

}  // namespace printing
