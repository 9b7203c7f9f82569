/*
 * Hands each line to the log file first, then to the installed sink or, without one, to stderr.
 */
#include "log.h"

#include "platform/log_file.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& currentSink() {
  static LogSink sink;
  return sink;
}

}  // namespace

void logLine(const QString& line) {
  appendToLogFile(line);
  LogSink sink;
  {
    // Copied under the lock but called after its release, so a sink can itself call setLogSink
    // without deadlock.
    std::lock_guard lock(sinkMutex());
    sink = currentSink();
  }
  if (sink) {
    sink(line);
    return;
  }
  const QByteArray bytes = line.toUtf8();
  std::fprintf(stderr, "%s\n", bytes.constData());
  std::fflush(stderr);
}

void setLogSink(LogSink sink) {
  std::lock_guard lock(sinkMutex());
  currentSink() = std::move(sink);
}

}  // namespace platform
