/*
 * Ends the session, then resets the page stack, and turns an exception on the way into a log line,
 * a notice and false. The session goes first: if ending it throws, forget is not called and the
 * pages stay.
 */
#include "till/till_logout.h"

#include "till/feedback.h"
#include "till/till_routes.h"

#include "backend/auth_storage.h"
#include "backend/session_end.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"

#include <stdexcept>

namespace till {

bool logOut(const std::function<void()>& forget, bool toLogin) {
  try {
    backend::endSession(platform::ProviderContainer::root());
    if (forget) forget();
    if (auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>()) {
      // Thrown to share the failure path below, though the session has already ended by then.
      if (!replaceAllWithPage(*navigator, routes::welcome)) throw std::runtime_error("no hay página de entrada");
      if (!toLogin) return true;
      // A login page that cannot be created is no failure: the welcome page stays alone and the
      // result is true.
      if (QWidget* login = navigator->createPage(routes::login)) navigator->push(login, routes::login);
    }
    return true;
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("Cerrar sesión error: ") + errorText(e));
    // A session the disk could not let go is still the session: said in its words.
    const auto* notKept = dynamic_cast<const backend::SessionNotKept*>(&e);
    showNotice(QStringLiteral("Error"), notKept ? notKept->text() : QStringLiteral("No se pudo cerrar sesión"),
               kErrorRed);
    return false;
  }
}

}  // namespace till
