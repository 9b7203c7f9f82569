#include "shell/shell_pages.h"

#include "platform/navigator.h"
#include "orders/order_pages.h"
#include "pos/checkout/pos_pages.h"
#include "shell/homes_screen.h"
#include "shell/launcher_tiles.h"
#include "shell/maintenance_screen.h"
#include "shell/placeholder_screen.h"
#include "till/till_pages.h"

namespace shell {

void registerShellPages(platform::Navigator& navigator) {
  navigator.registerPage(routes::homes, [] { return new HomesScreen(); });
  navigator.registerPage(routes::maintenance, [] { return new MaintenanceScreen(); });
  navigator.registerPage(routes::splash, [] { return new PlaceholderScreen(QStringLiteral("Puntos de venta")); });
  navigator.registerPage(routes::login, [] { return new PlaceholderScreen(QStringLiteral("Ordenes de pedidos")); });
  // The point-of-sale pages; its welcome page takes the place of the stand-in above.
  till::registerTillPages(navigator);
  // The selling pages that the cart opens by name (the checkout).
  pos::registerPosPages(navigator);
  // The order area's pages; its login takes the place of the stand-in above.
  orders::registerOrderPages(navigator);
}

}  // namespace shell
