#include "printing/print_deadline.h"

namespace printing {
namespace {

std::chrono::milliseconds& currentBudget() {
  static std::chrono::milliseconds budget = kPrintTimeBudget;
  return budget;
}

}  // namespace

std::chrono::milliseconds printTimeBudget() { return currentBudget(); }
void setPrintTimeBudget(std::chrono::milliseconds budget) { currentBudget() = budget; }

PrintDeadline::PrintDeadline() : _end(currentBudget(), Qt::PreciseTimer) {}

std::chrono::milliseconds PrintDeadline::remaining() const {
  if (_end.hasExpired()) return std::chrono::milliseconds(0);
  return std::chrono::ceil<std::chrono::milliseconds>(_end.remainingTimeAsDuration());
}

}  // namespace printing
