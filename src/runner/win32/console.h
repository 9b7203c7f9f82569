#pragma once

namespace runner::win32 {

// Attaches to the console of the parent process (started from a prompt) and
// points the standard streams that reach nothing at it, so that log lines
// appear in the prompt. When there is no parent console and a debugger is
// present, opens a console of its own; otherwise the program runs without
// one. Returns whether a console is there.
bool attachConsole();

// Points standard input, output and error at the attached console, each one
// that does not already reach a console, file or pipe (a redirection stays).
void reopenStandardStreams();

// Opens a console for a program started from a debugger without a parent
// console and points standard output and error at it. A failure leaves the
// program without a console.
bool openDebugConsole();

}  // namespace runner::win32
