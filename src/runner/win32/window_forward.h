#pragma once

#include <string>

namespace runner::win32 {

// Brings the top-level window titled `title` (the main window of the copy
// that is already running) to the front, restored when it is minimised.
// Windows lets the program the user has just started hand the foreground on;
// it may flash the taskbar button instead. False when no such window exists.
bool bringWindowForward(const std::wstring& title);

}  // namespace runner::win32
