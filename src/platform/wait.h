#pragma once

#include <qcorotask.h>

#include <chrono>

namespace platform {

// Completes after `duration` on the calling thread's event loop, never
// earlier: a precise timer, where Qt's default coarse one may fire up to 5 %
// early. Every measured wait of the program goes through it.
QCoro::Task<void> waitFor(std::chrono::milliseconds duration);

}  // namespace platform
