#include "login_state.h"

namespace backend {

platform::StateProvider<bool> isLoggedInProvider("isLoggedInProvider", [](platform::Ref&) { return false; });

}  // namespace backend
