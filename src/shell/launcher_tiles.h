#pragma once

#include <QString>

#include <vector>

namespace shell {

// Named pages that a tile opens. The areas that own them register their
// factories with the Navigator at start-up; until then a placeholder says so.
namespace routes {
inline const QString splash = QStringLiteral("splash");        // point-of-sale welcome screen
inline const QString login = QStringLiteral("login");          // order-taking login screen
inline const QString maintenance = QStringLiteral("maintenance");
inline const QString homes = QStringLiteral("homes");          // the launcher itself
}  // namespace routes

// One tile of a launcher tab.
struct LauncherTile {
  QString caption;
  QString imageAsset;  // asset path relative to the assets root; empty: use the glyph
  char32_t glyph = 0;  // outline icon font code point; 0: none
  QString route;       // the page it opens
  QString objectName;
};

struct LauncherSection {
  QString heading;
  std::vector<LauncherTile> tiles;
};

// The "Apps" tab: VENTAS and GESTIÓN.
const std::vector<LauncherSection>& appsSections();
// The "Admin" tab: KPI's and OTROS.
const std::vector<LauncherSection>& adminSections();

// The picture shown by a tile with neither an image nor a glyph.
QString fallbackTileAsset();

}  // namespace shell
