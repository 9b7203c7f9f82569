#pragma once

#include <string>

namespace runner {

// Logs one line of the program's own ("[Runner] ..."), UTF-8: while the
// application module runs, through its log (the console and the log file,
// platform::kLogChannel); before it runs, or where it is not there (a second
// start, the Windows tests), on the console. Usable from any thread.
void logLine(const std::string& line);

}  // namespace runner
