#pragma once

namespace runner::win32 {

// Attaches to the console of the parent process (started from a prompt). When
// there is none and a debugger is present, opens a console of its own;
// otherwise the program runs without one. Returns whether a console is there.
bool attachConsole();

// Opens a console for a program started from a debugger without a parent
// console and points standard output and error at it. A failure leaves the
// program without a console.
bool openDebugConsole();

}  // namespace runner::win32
