/*
 * Binds the checkout page's name to a factory that builds a new CheckOutScreen on every call.
 */
#include "pos/checkout/pos_pages.h"

#include "platform/navigator.h"
#include "pos/cart_controller.h"
#include "pos/checkout/check_out_screen.h"

namespace pos {

void registerPosPages(platform::Navigator& navigator) {
  navigator.registerPage(QString::fromLatin1(CartController::kCheckoutPage), [] { return new CheckOutScreen(); });
}

}  // namespace pos
