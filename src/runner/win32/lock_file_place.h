#pragma once

// What stands in a lock file's place on Windows, told from the attributes and
// the reparse tag the file system reports for it.
#include <windows.h>

namespace runner::win32 {

enum class LockFilePlace {
  File,    // a file to lock, however the file system keeps it
  Link,    // a symbolic link, a junction or another name surrogate: never followed
  Folder,  // a folder
};

// A reparse point is a link only when its tag is a name surrogate. Other tags
// mark files that a file-system filter keeps in its own way and that open and
// lock as any file: the placeholders of a cloud-synchronisation client (a
// documents folder kept by one holds every file so, even when it is on the
// disk), deduplicated or compressed files.
LockFilePlace lockFilePlace(DWORD attributes, DWORD reparseTag);

}  // namespace runner::win32
