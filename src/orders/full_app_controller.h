#pragma once

#include <QObject>

namespace platform {
class ProviderContainer;
}

namespace orders {

// The tab logic of the order area's three-tab shell (dashboard, products,
// profile). The shell's page view reports the page it settles on
// (`handleTabSelection`) and the page position while it moves
// (`handleTabAnimation`); `currentIndex` is the tab the bottom bar marks,
// which may run ahead of the settled page during a swipe. Each shell has its
// own controller, registered under `kTag` while that shell is the newest.
class FullAppController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "full_app_controller";
  static constexpr int kTabs = 3;
  enum Tab { Dashboard = 0, Products = 1, Profile = 2 };

  explicit FullAppController(int initialTab = Dashboard);

  int currentIndex() const { return _currentIndex; }
  // The page the view last settled on.
  int tabIndex() const { return _tabIndex; }
  // Grows each time the dashboard page must be made anew (after a company switch).
  int dashboardGeneration() const { return _dashboardGeneration; }

  // The view settled on `index` (a tap, a key, a screen reader, the end of a
  // swipe or a move by code). Settling on the dashboard from another page
  // makes the registered dashboard fetch its orders again.
  void handleTabSelection(int index);
  // The page position while the view moves (0.0 to 2.0): the marked tab
  // follows once a page is more than half way across.
  void handleTabAnimation(double value);
  // Asks the view to move to `index` (animated); without a view the page
  // settles there at once.
  void moveToTab(int index);
  // A new dashboard page, shown at once.
  void refreshDashboardForNewEmpresa();
  // After the shell's first frame: starts the background synchronisation
  // manager, once per shell.
  void startSynchronisation(platform::ProviderContainer& container);
  bool synchronisationStarted() const { return _syncStarted; }

 signals:
  void changed();
  // The shell's view moves to `index`.
  void tabRequested(int index);

 private:
  int _currentIndex = 0;
  int _tabIndex = 0;
  int _dashboardGeneration = 0;
  bool _syncStarted = false;
};

}  // namespace orders
