#pragma once

// Runs a QCoro task to completion on the test's event loop.
#include <QCoreApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcorotask.h>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace testsupport {

// Spins the event loop until `done()` or `timeoutMs` passes; returns done().
// Objects scheduled with deleteLater are deleted on the way, as the running
// program's event loop would. The default is only a net against a wait that
// never ends, wide enough for a slow machine running the sanitizers: a wait
// that succeeds returns as soon as `done()` holds.
template <class Pred>
bool waitUntil(Pred done, int timeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  // The wait sleeps between events instead of spinning, so that eight test
  // programs at once leave their CPU to the code under test; the ticking
  // timer wakes it every few milliseconds for a condition that another
  // thread makes true without an event.
  QTimer wake;
  wake.start(2);
  while (!done() && timer.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

// Runs `task` and returns its value. Throws what the task threw; fails the
// test (and throws) when it does not finish within `timeoutMs` (a net
// against a hang, as waitUntil's).
template <class T>
T runTask(QCoro::Task<T> task, int timeoutMs = 30000) {
  std::optional<T> result;
  std::exception_ptr error;
  bool finished = false;
  auto wrapper = [](QCoro::Task<T> t, std::optional<T>& out, std::exception_ptr& err, bool& fin) -> QCoro::Task<void> {
    try {
      out.emplace(co_await std::move(t));
    } catch (...) {
      err = std::current_exception();
    }
    fin = true;
  };
  auto running = wrapper(std::move(task), result, error, finished);
  if (!waitUntil([&] { return finished; }, timeoutMs)) {
    ADD_FAILURE() << "task did not finish within " << timeoutMs << " ms";
    throw std::runtime_error("task timed out");
  }
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

inline void runTask(QCoro::Task<void> task, int timeoutMs = 30000) {
  std::exception_ptr error;
  bool finished = false;
  auto wrapper = [](QCoro::Task<void> t, std::exception_ptr& err, bool& fin) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      err = std::current_exception();
    }
    fin = true;
  };
  auto running = wrapper(std::move(task), error, finished);
  if (!waitUntil([&] { return finished; }, timeoutMs)) {
    ADD_FAILURE() << "task did not finish within " << timeoutMs << " ms";
    throw std::runtime_error("task timed out");
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace testsupport
