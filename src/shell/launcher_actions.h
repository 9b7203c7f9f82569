#pragma once

#include <QString>

#include <qcorotask.h>

class QWidget;

namespace shell {

// The theme toggle of the drawer and the preferences screen: light becomes
// dark and dark becomes light, listeners are told, the choice is stored.
void changeTheme();
// The direction toggle: flips the layout direction of every page and tells
// the listeners. Not stored; the language decides it again at the next start.
void changeDirection();

// Opens the page of a tile: pushes it onto the navigator, waits until it is
// closed and then sets the kit's text styles up again.
QCoro::Task<void> openTilePage(QString route);

// The page a route names: the registered page of that name, the maintenance
// page, or a page saying that the screen is not available yet.
QWidget* createRoutePage(const QString& route);

}  // namespace shell
