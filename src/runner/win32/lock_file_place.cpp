#include "lock_file_place.h"

namespace runner::win32 {

LockFilePlace lockFilePlace(DWORD attributes, DWORD reparseTag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparseTag)) return LockFilePlace::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return LockFilePlace::Folder;
  return LockFilePlace::File;
}

}  // namespace runner::win32
