#pragma once

#include <QString>

class QWidget;

namespace platform {
class Navigator;
}

namespace till {

// Route names of the point-of-sale pages. The welcome screen keeps the name
// under which the launcher opens it.
namespace routes {
inline const QString welcome = QStringLiteral("splash");
inline const QString login = QStringLiteral("/LogInScreen");
inline const QString dataLoading = QStringLiteral("/SplashScreen2");
inline const QString fullApp = QStringLiteral("/shopping-full-app");
}  // namespace routes

// Replaces the top page with the page registered under `route` (every way
// into a session ends on the data-loading page this way). Returns false, and
// logs, when no page is registered under that name.
bool replaceWithPage(platform::Navigator& navigator, const QString& route);
// The same in place of the whole page stack (the company switch).
bool replaceAllWithPage(platform::Navigator& navigator, const QString& route);

}  // namespace till
