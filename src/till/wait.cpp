/*
 * Suspends the awaiting coroutine on a single-shot timer in its own frame.
 */
#include "till/wait.h"

#include <QTimer>

#include <qcorotimer.h>

namespace till {

QCoro::Task<void> waitMs(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
}

}  // namespace till
