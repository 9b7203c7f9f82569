#include "till/till_pages.h"

#include "till/config_screen.h"
#include "till/customer_form/customer_form_pages.h"
#include "till/full_app.h"
#include "till/home_screen.h"
#include "till/log_in_screen.h"
#include "till/products/product_pages.h"
#include "till/splash_screen.h"
#include "till/splash_screen2.h"
#include "till/ticket_settings_printers.h"
#include "till/till_routes.h"

#include "db/app_database.h"
#include "platform/navigator.h"
#include "pos/cart_screen.h"
#include "platform/service_locator.h"

namespace till {

void registerTillPages(platform::Navigator& navigator) {
  navigator.registerPage(routes::welcome, [] { return new SplashScreen(); });
  navigator.registerPage(routes::login, [] { return new LogInScreen(); });
  navigator.registerPage(routes::dataLoading, [] { return new SplashScreen2(); });
  navigator.registerPage(routes::fullApp, [] { return new FullApp(); });
  navigator.registerPage(FullApp::tabRoute(0), [] {
    // The database lives as long as the program; the list only borrows it.
    auto* database = platform::ServiceLocator::instance().tryFind<db::AppDatabase>();
    return new HomeScreen(std::shared_ptr<db::AppDatabase>(database, [](db::AppDatabase*) {}));
  });
  // The cart works on the permanent cart controller over the registered
  // database; without one the shell keeps its stand-in.
  navigator.registerPage(FullApp::tabRoute(2), []() -> QWidget* {
    if (!platform::ServiceLocator::instance().isRegistered<db::AppDatabase>()) return nullptr;
    return new pos::CartScreen();
  });
  navigator.registerPage(FullApp::tabRoute(3), [] { return new ConfigScreen(); });
  // The settings page's printers come from the ticket printing; a binding
  // already registered (a test's) stays.
  platform::ServiceLocator::instance().put<SettingsPrinters>(std::make_shared<TicketSettingsPrinters>(),
                                                             {.permanent = true});
  registerProductPages(navigator);
  registerCustomerFormPages(navigator);
}

}  // namespace till
