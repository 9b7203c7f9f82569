#pragma once

#include <QString>

namespace ui {

// The family to draw a bundled font family with: the family itself once the
// font loader has registered it, the system's family when its files are
// missing. Before the application exists the name is returned unchanged.
QString loadedFamily(const QString& family);

}  // namespace ui
