#pragma once

#include "shell/launcher_tiles.h"
#include "shell/rebuilding_screen.h"

#include <vector>

namespace shell {

// A launcher tab page: one scrolling list with, per section, its heading and
// a grid of its tiles, then the "VextoraERP" footer.
class LauncherPage : public RebuildingScreen {
  Q_OBJECT
 public:
  LauncherPage(const std::vector<LauncherSection>& sections, const QString& objectName, QWidget* parent = nullptr);

 protected:
  void build(QWidget* content) override;

 private:
  const std::vector<LauncherSection>& _sections;
};

// The "Apps" tab.
class FullAppsHome : public LauncherPage {
  Q_OBJECT
 public:
  explicit FullAppsHome(QWidget* parent = nullptr);
};

// The "Admin" tab.
class OthersHome : public LauncherPage {
  Q_OBJECT
 public:
  explicit OthersHome(QWidget* parent = nullptr);
};

}  // namespace shell
