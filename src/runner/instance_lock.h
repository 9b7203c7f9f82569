#pragma once

// The program runs once per user. The stores of the application module are
// read once per run and written whole, so a second copy would overwrite what
// the first writes (a PIN lock, a session); a second start therefore ends
// before the module runs. The lock is a file beside those stores, held
// (locked, not merely present) for as long as a copy runs: the system drops
// the lock when the process ends, however it ends, so a crash leaves no stale
// lock behind. Locking needs no write access: a lock file that cannot be
// written (read-only, or left by a run under another account) is locked
// through a descriptor opened for reading. Free of Qt: the Windows side is
// cross-compiled and tested under Wine.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace runner {

class InstanceLock {
 public:
  enum class State {
    Held,           // this start holds it: no other copy runs
    HeldElsewhere,  // another copy holds it: this start is a second copy
    Unavailable,    // its folder cannot hold a lock file (cannot be made, may
                    // not be written, read-only): nothing to lock there, and
                    // no store to write, for this start or any other
    Unguarded,      // its file system has no locks at all: the stores there
                    // can be written, and nothing keeps a second copy from
                    // them; obstacles() names the files (Kind::Lockless)
    Uncertain,      // whether another copy holds it is not known: see
                    // obstacles()
  };

  // What keeps a start from telling whether another copy runs, and where.
  struct Obstacle {
    enum class Kind {
      // Failures that may pass (a full disk, no descriptors or handles left,
      // an I/O error); `path` is the lock file.
      Passing,
      // Another program holds the lock file open and shares it with no one
      // (a virus scanner, a backup or synchronisation tool; Windows); it may
      // let it go. `path` is the lock file.
      InUse,
      // The file system grants no lock now: a network folder whose lock
      // service does not answer; `path` is the lock file.
      NoLocks,
      // Something other than a file in the lock file's place, in a folder that
      // could hold the file; `path` is that place. Never followed or opened.
      Link,
      Folder,
      Special,  // a pipe, a socket or a device
      // A lock file this account may not open, most likely made by a run under
      // another account, whose copy this start cannot see; `path` is the file.
      ForeignFile,
      // The same, and this account may not remove it either (its folder may
      // not be changed by this account, or keeps each file to its owner):
      // only whoever administers the computer can.
      ForeignFileKept,
      // A folder this account may not look into, so whether a lock file is
      // there (and held) cannot be seen; `path` is that folder.
      ClosedFolder,
      // Not in the way: the file system of the lock file's folder has no
      // locks (State::Unguarded); `path` is the lock file.
      Lockless,
    };
    Kind kind;
    std::filesystem::path path;
    bool operator==(const Obstacle&) const = default;
  };

  // Takes the lock of `file` without waiting, making its folder and the
  // file when they are missing. A link in the file's place is not followed.
  // The lock is not handed on to child processes.
  static InstanceLock acquire(const std::filesystem::path& file);

  // How often a start tries again what failed in passing, and how long it
  // waits in between.
  static constexpr int kAttempts = 5;
  static constexpr std::chrono::milliseconds kPause{200};

  // Takes the lock of every one of `files` that can hold one, so that two
  // copies meet at some file whichever of them each could take. Held when at
  // least one is held and nothing stands in the way at any; HeldElsewhere as
  // soon as one is held elsewhere; when none can hold a lock, Unguarded if
  // some folder's file system has no locks (each such file an obstacle), else
  // Unavailable, with every reason. A file that fails in passing (Passing,
  // InUse, NoLocks) is tried
  // again, `attempts` times in all with `betweenAttempts` (a pause of kPause)
  // in between, keeping what is held meanwhile; still failing, or with
  // anything else in the way at some file (which only a person clears), the
  // whole is Uncertain with every obstacle met, and nothing stays held.
  static InstanceLock acquireAll(const std::vector<std::filesystem::path>& files, int attempts = kAttempts,
                                 const std::function<void()>& betweenAttempts = {});

  InstanceLock(InstanceLock&& other) noexcept { *this = std::move(other); }
  InstanceLock& operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
      release();
      _state = std::exchange(other._state, State::Unavailable);
      _reason = std::move(other._reason);
      _obstacles = std::move(other._obstacles);
      _natives = std::exchange(other._natives, {});
    }
    return *this;
  }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { release(); }

  State state() const { return _state; }
  // Why a file is not held (for Held: the files skipped, if any), for the log.
  const std::string& reason() const { return _reason; }
  // For Uncertain: what was found, for the user; for Unguarded: the files
  // whose file system has no locks.
  const std::vector<Obstacle>& obstacles() const { return _obstacles; }

 private:
  InstanceLock(State state, std::string reason) : _state(state), _reason(std::move(reason)) {}
  InstanceLock(Obstacle obstacle, std::string reason)
      : _state(State::Uncertain), _reason(std::move(reason)), _obstacles{std::move(obstacle)} {}
  explicit InstanceLock(std::intptr_t native) : _state(State::Held), _natives{native} {}
  // Whether the folder of a lock file could hold a new file: it could, it
  // could not for any start (not writable, read-only), or asking failed.
  enum class FolderAnswer { Takes, Refuses, Failed };
  // Something other than a file (`what`) in the place of `file` (`shownFile`
  // in the log): in the way, unless its folder could never hold the file;
  // `folderWhy` says why the folder refuses or why asking failed.
  static InstanceLock notAFile(const std::filesystem::path& file, const std::string& shownFile, Obstacle::Kind what,
                               FolderAnswer folder, const std::string& folderWhy);
  // Closing a locked file drops its lock.
  void release() {
    for (std::intptr_t native : _natives) closeNative(native);
    _natives.clear();
  }
  static void closeNative(std::intptr_t native);

  State _state = State::Unavailable;
  std::string _reason;
  std::vector<Obstacle> _obstacles;
  std::vector<std::intptr_t> _natives;  // the locked files: descriptors, or HANDLEs on Windows
};

}  // namespace runner
