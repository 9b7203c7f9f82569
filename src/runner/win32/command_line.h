#pragma once

#include "runner/win32/text_conversion.h"

#include <string>
#include <vector>

namespace runner::win32 {

// The program's command-line arguments after the program name, read again from
// the wide command line, each as UTF-8 (one entry per argument; one that cannot
// be converted is empty). Empty when the command line cannot be split.
std::vector<std::string> collectCommandLineArguments();

// The same over a given command line (tests).
std::vector<std::string> splitCommandLine(const wchar_t* commandLine);

}  // namespace runner::win32
