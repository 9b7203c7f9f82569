#pragma once

// What stands in a lock file's place on Windows, told from the attributes and
// the reparse tag the file system reports for it; and what a failure to open
// or lock the file says.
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

enum class LockFileFailure {
  HeldElsewhere,  // the lock is held through another handle
  InUse,          // another program holds the file open without sharing it,
                  // or has locked part of it: it may let it go
  Lockless,       // the file system has no locks
  CannotHold,     // the folder cannot hold the file, the same for every start
                  // until someone changes it
  Passing,        // may pass: a full disk, no handles left, an I/O error
};

// Why opening the lock file (or its folder, or reading what it is) failed
// with `error`.
LockFileFailure openFailure(DWORD error);
// Why LockFileEx on the open lock file failed with `error`.
LockFileFailure lockFailure(DWORD error);

}  // namespace runner::win32
