#pragma once

#include <windows.h>

#include <optional>

namespace runner::win32 {

// The user's app theme: HKCU\...\Themes\Personalize, value AppsUseLightTheme.
// Absent when it cannot be read.
std::optional<bool> appsUseLightTheme();

// Makes the window's title bar dark exactly when the user's app theme is dark.
// When the setting cannot be read, the title bar keeps the system default.
void applySystemTheme(HWND window);

}  // namespace runner::win32
