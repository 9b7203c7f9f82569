#pragma once

// The channel on which the application module takes the program's own log
// lines ("[Runner] ..."): a call whose arguments are the line's text logs it
// through the module's log helper (the console and the log file). The module
// answers it once its log file is started.
namespace platform {

inline constexpr char kLogChannel[] = "vextora/log";

}  // namespace platform
