/*
 * Finds a top-level window by its title and asks Windows to put it in front.
 */
#include "window_forward.h"

#include <windows.h>

namespace runner::win32 {

bool bringWindowForward(const std::wstring& title) {
  HWND window = FindWindowW(nullptr, title.c_str());
  if (!window) return false;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  // The answer is ignored: true means found, not shown in front.
  SetForegroundWindow(window);
  return true;
}

}  // namespace runner::win32
