#pragma once

#include <QList>

#include <qcorotask.h>

class QWidget;

namespace platform {
class Navigator;
}

namespace ui {

// The widget property that links a page host (e.g. a navigator's stacked
// widget) to its navigator, as a QObject*.
inline constexpr char kNavigatorProperty[] = "vx_navigator";

// The navigators above `context`, nearest first. A navigator is above a widget
// when it is a direct child object of the widget or of one of its ancestors,
// or when such a widget links it through kNavigatorProperty.
QList<platform::Navigator*> navigatorsAbove(const QWidget* context);

// Goes back one page: asks the nearest navigator above `context` when it can
// go back, else the outermost (root) one above it, else the global navigator
// of the service locator. Completes with that back request's answer (a page's
// back guard may decline it), or false when no navigator could go back.
QCoro::Task<bool> popScreen(const QWidget* context);

}  // namespace ui
