#pragma once

#include <QObject>

namespace platform {
class ProviderContainer;
}

namespace orders {

// The tab logic of the order area's three-tab shell (dashboard, products,
// profile). The screen mirrors `tabIndex` in its tab widget and reports
// index changes and swipe positions back; `currentIndex` is the tab the
// bottom bar marks, which may run ahead of the tab index during a swipe.
// Registered under `kTag` by the shell.
class FullAppController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "full_app_controller";
  static constexpr int kTabs = 3;
  enum Tab { Dashboard = 0, Products = 1, Profile = 2 };

  int currentIndex() const { return _currentIndex; }
  int tabIndex() const { return _tabIndex; }
  // Grows each time the dashboard page must be made anew (after a company switch).
  int dashboardGeneration() const { return _dashboardGeneration; }

  // The tab widget reports its index. Selecting the dashboard from another
  // tab makes the registered dashboard fetch its orders again.
  void handleTabSelection(int index);
  // The page position during a swipe (0.0 to 2.0): the marked tab follows
  // once a page is more than half way across.
  void handleTabAnimation(double value);
  // Moves the tab widget to `index` (the screen animates it).
  void moveToTab(int index);
  // A new dashboard page, shown at once.
  void refreshDashboardForNewEmpresa();
  // After the shell's first frame: starts the background synchronisation
  // manager, once per shell.
  void startSynchronisation(platform::ProviderContainer& container);
  bool synchronisationStarted() const { return _syncStarted; }

 signals:
  void changed();

 private:
  int _currentIndex = 0;
  int _tabIndex = 0;
  int _dashboardGeneration = 0;
  bool _syncStarted = false;
};

}  // namespace orders
