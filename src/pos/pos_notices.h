#pragma once

#include <QString>

namespace pos {

// Shows a transient notice at the bottom of the window through the
// registered Notices (logged when there is none). An empty title gives a
// text-only notice, as the selling screens show at their foot.
void showNotice(const QString& title, const QString& message, int durationMs = 3000);

}  // namespace pos
