#pragma once

namespace platform {
class ProviderContainer;
}

namespace backend {

// The logout of either area, once the user has asked for it. In this order:
// every back-end flow begun before it has ended (SessionTicket), so that no
// late answer writes or restores a session; the API client loses its token and
// identity headers; the stored session (token, key, user data) is cleared; the
// login state turns false, which stops the background synchronisation; and
// SessionEvents tells that the session left its company. Throws
// std::runtime_error when the stored session cannot be cleared; the other
// steps are taken all the same.
void endSession(platform::ProviderContainer& container);

}  // namespace backend
