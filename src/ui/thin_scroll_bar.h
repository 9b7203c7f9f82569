#pragma once

#include <QColor>
#include <QString>

class QAbstractScrollArea;

namespace ui {

// The thin scroll bar of the lists: a flat thumb on the page's background, no
// arrows. Only opaque flat fills, which Qt paints at once: the standard bar's
// gradients make Qt start its painting threads on first use.
QString thinScrollBarStyle(const QColor& background, const QColor& foreground);

// Gives `area`'s vertical scroll bar that look.
void useThinScrollBar(QAbstractScrollArea* area, const QColor& background, const QColor& foreground);

}  // namespace ui
