#pragma once

#include <qcorotask.h>

namespace till {

// Completes after `ms` milliseconds on the UI thread's event loop.
QCoro::Task<void> waitMs(int ms);

}  // namespace till
