/*
 * Opens the login page from the welcome page and finishes when that page closes.
 */
#include "till/splash_controller.h"

#include "till/feedback.h"
#include "till/till_routes.h"

#include "platform/navigator.h"
#include "platform/service_locator.h"

namespace till {

QCoro::Task<void> SplashController::goToLoginScreen() {
  auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
  // A missing navigator and a page that could not be made both end as null, so one test covers
  // both.
  QWidget* page = navigator ? navigator->createPage(routes::login) : nullptr;
  if (!page) {
    showNotice(QStringLiteral("Error inesperado!!"), QStringLiteral("No se pudo cargar la pantalla"));
    co_return;
  }
  auto pushing = navigator->push(page, routes::login);
  co_await std::move(pushing);
}

}  // namespace till
