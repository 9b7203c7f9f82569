#pragma once

// What a screen reader may do with widgets under a cover that takes their
// input (the program's quit waiting under its cover): nothing. Disabling a
// widget is not enough for a reader: Qt's line edit takes text set through
// its editable-text interface (AT-SPI's SetTextContents, UI Automation's
// value) whatever its state, and spin boxes and sliders take a value the same
// way. Once covered, a widget and everything in it, those made later
// included, show a reader the role, name, description, value and text they
// showed when covered, with no action, no editable-text and no value
// interface, and their text read only.
// An interface a reader was given before stops being one (its id is let go),
// so a reader that kept it is refused too.
class QWidget;

namespace ui {

// Covers `widget` for readers from now on, as long as it lives.
void coverForReaders(QWidget* widget);

}  // namespace ui
