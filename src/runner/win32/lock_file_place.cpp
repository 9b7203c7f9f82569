#include "lock_file_place.h"

namespace runner::win32 {

LockFilePlace lockFilePlace(DWORD attributes, DWORD reparseTag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparseTag)) return LockFilePlace::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return LockFilePlace::Folder;
  return LockFilePlace::File;
}

LockFileFailure openFailure(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return LockFileFailure::InUse;
    // The folder is missing and cannot be made, may not be written, is on
    // read-only media, or its name cannot be a file's.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return LockFileFailure::CannotHold;
    default:
      return LockFileFailure::Passing;
  }
}

LockFileFailure lockFailure(DWORD error) {
  switch (error) {
    case ERROR_LOCK_VIOLATION:
    case ERROR_IO_PENDING:
      return LockFileFailure::HeldElsewhere;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return LockFileFailure::Lockless;
    default:
      return openFailure(error);
  }
}

}  // namespace runner::win32
