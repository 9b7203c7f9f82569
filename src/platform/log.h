#pragma once

#include <QString>

#include <functional>

namespace platform {

// Writes one plain console line, and the same line with its date and time to
// the log file once one is started (platform/log_file.h). Every log line of
// the program goes through here. Never give it a secret.
void logLine(const QString& line);

// Replaces where the console's lines go (tests capture them). An empty sink
// restores the console. The log file is not affected.
using LogSink = std::function<void(const QString&)>;
void setLogSink(LogSink sink);

}  // namespace platform
