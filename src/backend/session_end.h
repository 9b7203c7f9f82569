#pragma once

namespace platform {
class ProviderContainer;
}

namespace backend {

// The logout of either area, once the user has asked for it. The stored
// session (token, key, user data) is cleared first; then every back-end flow
// begun before it has ended (SessionTicket), so that no late answer writes or
// restores a session; the API client loses its token and identity headers;
// the login state turns false, which stops the background synchronisation;
// and SessionEvents tells that the session left its company.
// When the stored session cannot be cleared (a full disk) nothing of this
// happens: the session goes on as it was, in memory, in the file and in the
// run, and AuthStorage's SessionNotKept (logoutMessage()) is thrown.
void endSession(platform::ProviderContainer& container);

}  // namespace backend
