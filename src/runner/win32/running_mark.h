#pragma once

#include <string>

namespace runner::win32 {

// The mark of a running copy of the program, which the installer and the
// uninstaller look for (packaging/windows/installer.nsi) before they change a
// file: Windows lets a running program's files be renamed, so only the mark
// tells them the program is open. It is a named mutex in the global
// namespace, seen from every session of the machine (another user's copy, a
// remote desktop), and it exists while any copy holds it; no copy ever owns
// the mutex, only its name counts. Every copy opens it, whoever made it: its
// security lets every account open it to wait on (nothing else), so the mark
// stays while the last copy runs, whichever account's copy made it.
inline constexpr wchar_t kRunningMarkName[] = L"Global\\VextoraDesktopRunning";

// Makes or opens the mark `name` and keeps it for the rest of the process:
// the system closes its handle when the process ends, after its last thread
// (the print jobs handed over at the end included), so the program's files
// are not changed under a copy that is still finishing. Empty when held;
// otherwise why not (the name is taken by an object of another kind, no
// handles left), for the log.
std::string holdRunningMark(const wchar_t* name = kRunningMarkName);

}  // namespace runner::win32
