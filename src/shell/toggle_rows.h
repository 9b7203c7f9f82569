#pragma once

#include <QString>
#include <Qt>

namespace shell {

// The two rows that the drawer and the preferences screen share. Each offers
// the change away from the current state.
enum class RowPlace { drawer, preferences };

struct ToggleRowSpec {
  QString iconAsset;    // asset path relative to the assets root
  QString labelKey;     // translated
  QString labelSuffix;  // appended to the translation as it is
};

ToggleRowSpec themeToggleRow(bool dark, RowPlace place);
ToggleRowSpec directionToggleRow(Qt::LayoutDirection current);

}  // namespace shell
