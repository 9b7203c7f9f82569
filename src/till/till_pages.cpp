#include "till/till_pages.h"

#include "till/full_app.h"
#include "till/log_in_screen.h"
#include "till/products/product_pages.h"
#include "till/splash_screen.h"
#include "till/splash_screen2.h"
#include "till/till_routes.h"

#include "platform/navigator.h"

namespace till {

void registerTillPages(platform::Navigator& navigator) {
  navigator.registerPage(routes::welcome, [] { return new SplashScreen(); });
  navigator.registerPage(routes::login, [] { return new LogInScreen(); });
  navigator.registerPage(routes::dataLoading, [] { return new SplashScreen2(); });
  navigator.registerPage(routes::fullApp, [] { return new FullApp(); });
  registerProductPages(navigator);
}

}  // namespace till
