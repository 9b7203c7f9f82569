#pragma once

namespace platform {
class Navigator;
}

namespace pos {

// Registers the selling pages that other areas open by name: the checkout
// under CartController::kCheckoutPage.
void registerPosPages(platform::Navigator& navigator);

}  // namespace pos
