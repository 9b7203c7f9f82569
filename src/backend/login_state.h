#pragma once

#include "platform/provider_container.h"

namespace backend {

// The run's login state: false at every start; the two online logins set it
// true. The background synchronisation follows it.
extern platform::StateProvider<bool> isLoggedInProvider;

}  // namespace backend
