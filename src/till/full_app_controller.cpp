/*
 * Keeps the highlighted tab's index and announces changes so that the shell can redraw.
 */
#include "till/full_app_controller.h"

namespace till {

FullAppController::FullAppController()
    : navItems{{platform::Icons::Receipt}, {platform::Icons::Search}, {platform::Icons::Cart},
               {platform::Icons::Settings}} {}

void FullAppController::handleTabSelection(int index) {
  currentIndex = index;
  emit changed();
}

void FullAppController::handleTabPosition(double position) {
  // With currentIndex 1, position 1.6 gives 0.6 and moves to 2; exactly 1.5 stays at 1.
  const double d = position - currentIndex;
  if (d > 0.5) {
    ++currentIndex;
    emit changed();
  } else if (d < -0.5) {
    --currentIndex;
    emit changed();
  }
}

void FullAppController::goToTab() {
  emit tabRequested(kCartTab);
  currentIndex = kCartTab;
  emit changed();
}

}  // namespace till
