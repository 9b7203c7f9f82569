#pragma once

#include "ui/my_button.h"

#include <QString>

class QLabel;
class QLineEdit;
class QProgressBar;
class QWidget;

namespace ui {
class MyText;
struct ThemeData;
}

namespace till {

// Small building blocks shared by the point-of-sale tab pages.

// The flat bar at the top of a tab page holding `content` (a title).
QWidget* tabBar(QWidget* content, const ui::ThemeData& theme);

// A filled button with a centred caption in the on-primary colour; its
// accessible name is the caption.
ui::MyButton* filledButton(const QString& caption, const QString& objectName, ui::MyButton::Action action,
                           const QColor& background, const ui::ThemeData& theme);

// A one-line text field with its label above it; the field's accessible name is the label.
QLineEdit* labelledField(const QString& label, const QString& objectName, QWidget*& box, const ui::ThemeData& theme);

// A small busy indicator (an endless bar) of `width`.
QProgressBar* busyIndicator(const QString& objectName, int width);

// `label` showing `text`: the same label when it already does, else a new
// one of the same kind and options in its place (the kit's texts are fixed
// once made); the old one is deleted later.
ui::MyText* retext(ui::MyText* label, const QString& text);

// A caption over a block of the page (small, bold, muted).
QLabel* blockCaption(const QString& text);

}  // namespace till
