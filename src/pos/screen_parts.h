#pragma once

#include "platform/icons.h"

#include <QColor>
#include <QString>

class QFrame;
class QLayout;
class QToolButton;
class QWidget;

namespace pos {

// Fills the screen's background with the point-of-sale theme's scaffold colour.
void paintScreenBackground(QWidget* screen);

// A flat 22-pixel icon button named for tests and labelled for screen readers.
QToolButton* iconButton(platform::IconGlyph glyph, const QColor& color, const QString& name, const QString& label);

// Gives `card` the name `name` and draws it in the theme's card colour with
// rounded corners.
void roundCard(QFrame* card, const QString& name);

// Takes rebuilt content out of its layout at once (so it is no longer found
// among the screen's children) and deletes it once the event that led to the
// rebuild, perhaps a press of one of its buttons, has returned.
void retireContent(QLayout* layout, QWidget* content);

}  // namespace pos
