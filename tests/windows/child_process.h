#pragma once

// Starts this test program again as a child for the checks that need a
// process of their own (its command line, its console).
#include <windows.h>

#include <string>

namespace wintest {

// The first argument of a child run names what the child checks; the test
// main hands it to `runChild` instead of running the tests.
inline constexpr const wchar_t* kArgumentsChild = L"--vx-arguments-child";
inline constexpr const wchar_t* kConsoleChild = L"--vx-console-child";
inline constexpr const wchar_t* kRedirectedChild = L"--vx-redirected-child";
// Takes the one-copy lock of the file named by its second argument: exits
// with 0 when it holds it, 2 when another process does, 3 when it cannot.
inline constexpr const wchar_t* kLockChild = L"--vx-lock-child";
// Holds the running mark named by its second argument: exits with 0 when the
// mark was there before it, 1 when it made it, 3 when it cannot hold it.
inline constexpr const wchar_t* kMarkChild = L"--vx-mark-child";

// What a child run checks; its exit code is 0 when the check holds.
int runChild(const std::wstring& mode);

// Runs this program with `arguments` (already quoted as a command line wants
// them) and `flags` for CreateProcessW. Its standard output and error go to
// `output` (an inheritable handle), or without one it has no standard handles
// at all, as a program of the graphical subsystem started from a prompt.
// Returns the exit code, or -1 when it cannot start or does not end within a
// minute.
int runSelf(const std::wstring& arguments, DWORD flags, HANDLE output = nullptr);

}  // namespace wintest
