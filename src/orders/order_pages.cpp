/*
 * Gives the navigator a factory for the login page and one for the order shell; each call of a
 * factory makes a new page.
 */
#include "orders/order_pages.h"

#include "orders/full_app_screen.h"
#include "orders/login_controller.h"
#include "orders/login_screen.h"

#include "platform/navigator.h"

namespace orders {

void registerOrderPages(platform::Navigator& navigator) {
  navigator.registerPage(QStringLiteral("login"), [] { return new LoginScreen(); });
  navigator.registerPage(QString::fromLatin1(LoginController::kShellRoute), [] { return new ShoppingManagerFullApp(); });
}

}  // namespace orders
