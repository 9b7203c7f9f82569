#include "runner/instance_lock.h"

#include <algorithm>
#include <thread>

namespace runner {

namespace {

void addReason(std::string& reasons, const std::string& reason) { reasons += (reasons.empty() ? "" : "; ") + reason; }

// Failures that another try may clear; anything else in the way stays until
// someone removes it.
bool passing(const InstanceLock::Obstacle& obstacle) {
  using Kind = InstanceLock::Obstacle::Kind;
  return obstacle.kind == Kind::Passing || obstacle.kind == Kind::InUse || obstacle.kind == Kind::NoLocks;
}

const char* named(InstanceLock::Obstacle::Kind what) {
  switch (what) {
    case InstanceLock::Obstacle::Kind::Link:
      return "a link";
    case InstanceLock::Obstacle::Kind::Folder:
      return "a folder";
    default:
      return "not a file";
  }
}

}  // namespace

InstanceLock InstanceLock::notAFile(const std::filesystem::path& file, const std::string& shownFile, Obstacle::Kind what,
                                    FolderAnswer folder, const std::string& folderWhy) {
  const std::string found = shownFile + " is " + named(what);
  switch (folder) {
    case FolderAnswer::Takes:
      // Another copy may have found the folder as it is now, or held a file
      // there before this was put in its place: only whoever removes it
      // knows.
      return {Obstacle{what, file}, found + ", where a lock file could be: not followed, and in the way"};
    case FolderAnswer::Refuses:
      return {State::Unavailable, found + ", in a folder that cannot hold a file: " + folderWhy};
    case FolderAnswer::Failed:
      break;
  }
  return {Obstacle{Obstacle::Kind::Passing, file}, found + ", and whether its folder can hold a file is not known: " + folderWhy};
}

InstanceLock InstanceLock::acquireAll(const std::vector<std::filesystem::path>& files, int attempts,
                                      const std::function<void()>& betweenAttempts) {
  InstanceLock all(State::Unavailable, files.empty() ? "no lock file" : "");
  std::vector<bool> settled(files.size(), false);  // held, or unable to hold a lock
  std::vector<Obstacle> lockless;                  // on a file system without locks
  for (int attempt = 1;; ++attempt) {
    std::string uncertain;
    std::vector<Obstacle> found;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (settled[i]) continue;
      InstanceLock one = acquire(files[i]);
      switch (one.state()) {
        case State::HeldElsewhere:
          return one;  // what `all` holds is let go
        case State::Held:
          all._state = State::Held;
          all._natives.insert(all._natives.end(), one._natives.begin(), one._natives.end());
          one._natives.clear();
          settled[i] = true;
          break;
        case State::Unguarded:
          lockless.insert(lockless.end(), one._obstacles.begin(), one._obstacles.end());
          [[fallthrough]];
        case State::Unavailable:
          addReason(all._reason, one.reason());
          settled[i] = true;
          break;
        case State::Uncertain:
          addReason(uncertain, one.reason());
          found.insert(found.end(), one._obstacles.begin(), one._obstacles.end());
          break;
      }
    }
    if (uncertain.empty()) {
      // None held: where the stores can be written, no copy is kept from them.
      if (all._state == State::Unavailable && !lockless.empty()) {
        all._state = State::Unguarded;
        all._obstacles = std::move(lockless);
      }
      return all;
    }
    // Something in the way that no try clears is said at once.
    if (attempt >= attempts || !std::ranges::all_of(found, passing)) {
      InstanceLock unknown(State::Uncertain, uncertain);
      unknown._obstacles = std::move(found);
      return unknown;
    }
    if (betweenAttempts) {
      betweenAttempts();
    } else {
      std::this_thread::sleep_for(kPause);
    }
  }
}

}  // namespace runner
