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
    HeldElsewhere,  // another copy holds it, or it is a file this start may
                    // not open (another account's): this start is a second copy
    Unavailable,    // its folder cannot hold a lock file (cannot be made,
                    // read-only, a folder or a link in the file's place):
                    // nothing to lock there, for this start or any other
    Uncertain,      // a passing failure (a full disk, no descriptors left, an
                    // I/O error): whether another copy holds it is not known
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
  // least one is held and no other copy holds any; HeldElsewhere as soon as
  // one is held elsewhere (or may not be opened); Unavailable, with every
  // reason, when none can hold a lock. A file that fails in passing is tried
  // again, `attempts` times in all with `betweenAttempts` (a pause of kPause)
  // in between, keeping what is held meanwhile; still failing, the whole is
  // Uncertain and nothing stays held.
  static InstanceLock acquireAll(const std::vector<std::filesystem::path>& files, int attempts = kAttempts,
                                 const std::function<void()>& betweenAttempts = {});

  InstanceLock(InstanceLock&& other) noexcept { *this = std::move(other); }
  InstanceLock& operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
      release();
      _state = std::exchange(other._state, State::Unavailable);
      _reason = std::move(other._reason);
      _natives = std::exchange(other._natives, {});
    }
    return *this;
  }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { release(); }

  State state() const { return _state; }
  // Why a file is not held (for Held: the files skipped, if any).
  const std::string& reason() const { return _reason; }

 private:
  InstanceLock(State state, std::string reason) : _state(state), _reason(std::move(reason)) {}
  explicit InstanceLock(std::intptr_t native) : _state(State::Held), _natives{native} {}
  // Closing a locked file drops its lock.
  void release() {
    for (std::intptr_t native : _natives) closeNative(native);
    _natives.clear();
  }
  static void closeNative(std::intptr_t native);

  State _state = State::Unavailable;
  std::string _reason;
  std::vector<std::intptr_t> _natives;  // the locked files: descriptors, or HANDLEs on Windows
};

}  // namespace runner
