#pragma once

#include "platform/icons.h"

#include <QObject>

#include <vector>

namespace till {

// One icon of the tab shell's bottom bar.
struct NavItem {
  platform::IconGlyph icon;
};

// The point-of-sale tab shell's state: four tabs (sales, search, cart,
// settings) and the highlighted icon of the bottom bar. Registered under
// "full_app_controller" while the shell is open.
class FullAppController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "full_app_controller";
  static constexpr int kCartTab = 2;

  FullAppController();

  int currentIndex = 0;
  std::vector<NavItem> navItems;

  // The tab view's index changed.
  void handleTabSelection(int index);
  // While the tabs are dragged or animated: `position` is the view's
  // position in tabs; the highlight moves once more than half of a
  // neighbouring tab is in view.
  void handleTabPosition(double position);
  // Shows the cart tab.
  void goToTab();

 signals:
  void changed();
  // The shell moves its tab view to `index` (animated).
  void tabRequested(int index);
};

}  // namespace till
