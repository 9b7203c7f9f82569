#pragma once

// While it lives, db::KeptStates holds only what the test puts there and
// tries nothing on its own (no retry); it forgets everything at the end.
#include "db/kept_states.h"

#include <chrono>

namespace testsupport {

class KeptStatesScope {
 public:
  KeptStatesScope() { db::KeptStates::setRetryIntervalForTests(std::chrono::hours(1)); }
  ~KeptStatesScope() {
    db::KeptStates::forgetRunForTests();
    db::KeptStates::setRetryIntervalForTests(db::KeptStates::kRetryInterval);
  }
  KeptStatesScope(const KeptStatesScope&) = delete;
  KeptStatesScope& operator=(const KeptStatesScope&) = delete;
};

}  // namespace testsupport
