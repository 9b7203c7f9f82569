#pragma once

#include "icon.h"

#include <Qt>

namespace ui::IconExtension {

// In right-to-left layout the forward and back chevrons swap (a copy keeps
// size, colour, key and label); any other icon, and every icon in
// left-to-right layout, is returned unchanged.
Icon autoDirection(const Icon& icon, Qt::LayoutDirection direction);
// The same for AppTheme::textDirection().
Icon autoDirection(const Icon& icon);

}  // namespace ui::IconExtension
