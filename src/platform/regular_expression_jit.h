#pragma once

#include <QByteArray>

namespace platform {

// Turns Qt's JIT for regular expressions off where the C++ runtime cannot end
// a thread's thread_local objects safely: with MinGW's emulated TLS a thread's
// storage is freed before the destructors of its thread_local objects run.
// Qt keeps one such object (its JIT stack) on every thread that matched with
// the JIT, so a worker thread that searched (db::DatabaseWorker, a pool's
// thread) read freed memory as it ended and could bring the program down.
// Without the JIT, matches never touch that object. Call first in main,
// before any regular expression is used (Qt reads the setting once). Inline:
// the runner calls it too, without the platform library.
inline void keepRegularExpressionsOffTheJit() {
#ifdef __MINGW32__
  qputenv("QT_ENABLE_REGEXP_JIT", QByteArrayLiteral("0"));
#endif
}

}  // namespace platform
