#include "runner/instance_lock.h"

#include <thread>

namespace runner {

namespace {

void addReason(std::string& reasons, const std::string& reason) { reasons += (reasons.empty() ? "" : "; ") + reason; }

}  // namespace

InstanceLock InstanceLock::acquireAll(const std::vector<std::filesystem::path>& files, int attempts,
                                      const std::function<void()>& betweenAttempts) {
  InstanceLock all(State::Unavailable, files.empty() ? "no lock file" : "");
  std::vector<bool> settled(files.size(), false);  // held, or unable to hold a lock
  for (int attempt = 1;; ++attempt) {
    std::string uncertain;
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
        case State::Unavailable:
          addReason(all._reason, one.reason());
          settled[i] = true;
          break;
        case State::Uncertain:
          addReason(uncertain, one.reason());
          break;
      }
    }
    if (uncertain.empty()) return all;
    if (attempt >= attempts) return {State::Uncertain, uncertain};
    if (betweenAttempts) {
      betweenAttempts();
    } else {
      std::this_thread::sleep_for(kPause);
    }
  }
}

}  // namespace runner
