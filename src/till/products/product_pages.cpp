/*
 * Binds the search screen to the route of tab 1 and puts a permanent SessionCatalog behind
 * SessionDataLoader, unless a loader is registered already, which then stays in use.
 */
#include "till/products/product_pages.h"

#include "platform/navigator.h"
#include "platform/service_locator.h"
#include "till/full_app.h"
#include "till/products/search_screen.h"
#include "till/products/session_catalog.h"

namespace till {

void registerProductPages(platform::Navigator& navigator) {
  navigator.registerPage(FullApp::tabRoute(1), [] { return new SearchScreen(); });
  auto& locator = platform::ServiceLocator::instance();
  if (!locator.isRegistered<SessionDataLoader>()) {
    locator.put<SessionDataLoader>(std::make_shared<SessionCatalog>(), {.permanent = true});
  }
}

}  // namespace till
