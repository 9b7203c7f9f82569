#pragma once

#include <QString>

#include <functional>

namespace platform {

// Writes one plain console line. Every log line of the program goes through here.
void logLine(const QString& line);

// Replaces where the lines go (tests capture them). An empty sink restores the console.
using LogSink = std::function<void(const QString&)>;
void setLogSink(LogSink sink);

}  // namespace platform
