/*
 * Starts a task with no caller awaiting it and turns its exceptions into log lines.
 */
#include "pos/detached_task.h"

#include "platform/log.h"

#include <exception>

namespace pos {

void runDetached(QCoro::Task<void> task, const QString& failurePrefix) {
  // Parameters are taken by value so the coroutine frame still owns them after runDetached
  // returns.
  [](QCoro::Task<void> t, QString prefix) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (const std::exception& e) {
      platform::logLine(prefix + QString::fromUtf8(e.what()));
    } catch (...) {
      platform::logLine(prefix + QStringLiteral("error"));
    }
  }(std::move(task), failurePrefix);
}

}  // namespace pos
