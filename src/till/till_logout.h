#pragma once

#include <functional>

namespace till {

// The till's logout once asked for (the settings, after their confirmation;
// the data-loading page's "Volver al inicio de sesión"): ends the session
// (backend::endSession: no token, key or user data left, the synchronisation
// stopped, nothing begun before it writes a session after it), lets the caller
// forget what it showed of the session (`forget`), then makes the welcome page
// the only page, with the login page on it when `toLogin`. A failure shows
// "Error" / "No se pudo cerrar sesión" (a session the disk could not clear:
// SessionNotKept's text, the session still on) and gives false.
bool logOut(const std::function<void()>& forget = {}, bool toLogin = false);

}  // namespace till
