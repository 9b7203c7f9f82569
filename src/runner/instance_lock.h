#pragma once

// The program runs once per user. The stores of the application module are
// read once per run and written whole, so a second copy would overwrite what
// the first writes (a PIN lock, a session); a second start therefore ends
// before the module runs. The lock is a file in the user's data folder, held
// (locked, not merely present) for as long as a copy runs: the system drops
// the lock when the process ends, however it ends, so a crash leaves no stale
// lock behind. Locking needs no write access: a lock file that cannot be
// written (read-only, or left by a run under another account) is locked
// through a descriptor opened for reading. Free of Qt: the Windows side is
// cross-compiled and tested under Wine.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace runner {

class InstanceLock {
 public:
  enum class State {
    Held,           // this copy holds it: no other one runs
    HeldElsewhere,  // another copy of the program holds it
    Unavailable,    // the file cannot be made or locked (see reason())
  };

  // Takes the lock of `file` without waiting, making its folder and the
  // file when they are missing. The lock is not handed on to child processes.
  static InstanceLock acquire(const std::filesystem::path& file);

  // The lock of the first of `files` that can be made and locked, tried in
  // their order (every copy tries them alike, so all meet at the same file);
  // Unavailable, with every reason, when none can.
  static InstanceLock acquireFirst(const std::vector<std::filesystem::path>& files) {
    InstanceLock lock(State::Unavailable, "no lock file");
    std::string reasons;
    for (const std::filesystem::path& file : files) {
      lock = acquire(file);
      if (lock.state() != State::Unavailable) return lock;
      reasons += (reasons.empty() ? "" : "; ") + lock.reason();
    }
    if (!reasons.empty()) lock._reason = reasons;
    return lock;
  }

  InstanceLock(InstanceLock&& other) noexcept { *this = std::move(other); }
  InstanceLock& operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
      release();
      _state = std::exchange(other._state, State::Unavailable);
      _reason = std::move(other._reason);
      _native = std::exchange(other._native, kNone);
    }
    return *this;
  }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { release(); }

  State state() const { return _state; }
  const std::string& reason() const { return _reason; }

 private:
  static constexpr std::intptr_t kNone = -1;

  InstanceLock(State state, std::string reason, std::intptr_t native = kNone)
      : _state(state), _reason(std::move(reason)), _native(native) {}
  // Closing the locked file drops its lock.
  void release() {
    if (_native != kNone) closeNative(_native);
    _native = kNone;
  }
  static void closeNative(std::intptr_t native);

  State _state = State::Unavailable;
  std::string _reason;
  std::intptr_t _native = kNone;  // the locked file: a descriptor, or a HANDLE on Windows
};

}  // namespace runner
