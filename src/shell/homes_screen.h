#pragma once

#include "shell/rebuilding_screen.h"

#include <QPointer>

namespace shell {

class DrawerOverlay;

// The launcher: an app bar with the drawer control and the preferences
// control, the page of the selected tab, and a bottom bar with "Apps" and
// "Admin". After its first frame it runs the update check once.
class HomesScreen : public RebuildingScreen {
  Q_OBJECT
 public:
  explicit HomesScreen(QWidget* parent = nullptr);

  int selectedTab() const { return _selectedTab; }
  void selectTab(int index);
  bool isDrawerOpen() const { return _drawerOpen; }
  void setDrawerOpen(bool open);

 protected:
  void build(QWidget* content) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* buildAppBar(QWidget* parent);
  QWidget* buildBottomBar(QWidget* parent);
  QWidget* buildDatabaseWarning(QWidget* parent);
  void buildDrawer();
  void openPreferences();

  int _selectedTab = 0;
  bool _drawerOpen = false;
  QPointer<DrawerOverlay> _drawer;
};

}  // namespace shell
