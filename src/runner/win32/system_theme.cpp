/*
 * Reads the user's app theme from the registry and hands its inverse to the window manager as the
 * title bar's dark attribute.
 */
#include "system_theme.h"

#include <dwmapi.h>

namespace runner::win32 {

namespace {
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers lack the name.
constexpr DWORD kUseImmersiveDarkMode = 20;
}  // namespace

std::optional<bool> appsUseLightTheme() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value != 0;
}

void applySystemTheme(HWND window) {
  const std::optional<bool> light = appsUseLightTheme();
  // Tests whether a value was read, not whether it is light: a stored 0 gives false, passes this
  // check and sets dark to TRUE.
  if (!light || !window) return;
  const BOOL dark = *light ? FALSE : TRUE;
  DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}

}  // namespace runner::win32
