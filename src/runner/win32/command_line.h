#pragma once

#include <string>
#include <vector>

namespace runner::win32 {

// One wide (UTF-16) text as UTF-8. Null, empty or not convertible (an unpaired
// surrogate): an empty text.
std::string wideToUtf8(const wchar_t* text);

// The program's command-line arguments after the program name, read again from
// the wide command line, each as UTF-8 (one entry per argument; one that cannot
// be converted is empty). Empty when the command line cannot be split.
std::vector<std::string> collectCommandLineArguments();

// The same over a given command line (tests).
std::vector<std::string> splitCommandLine(const wchar_t* commandLine);

}  // namespace runner::win32
