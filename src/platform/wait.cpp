#include "platform/wait.h"

#include <QTimer>

#include <qcorotimer.h>

namespace platform {

QCoro::Task<void> waitFor(std::chrono::milliseconds duration) {
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  timer.start(duration);
  co_await timer;
}

}  // namespace platform
