#pragma once

// The message line under a form field: hidden until the field has an error;
// and the panel of a warning that stays on a screen.
#include <QString>

#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace ui {

struct ThemeData;

// A hidden, word-wrapped label in the theme's error colour.
QLabel* makeFieldErrorLabel(const QString& objectName, const ThemeData& theme, QWidget* parent);

// Shows the message (also as the label's accessible name), or hides the label without one.
void showFieldError(QLabel* label, const std::optional<QString>& message);

// A hidden panel on the theme's error container colour, with rounded corners;
// its content goes into `column` (margins 16 and 12, `spacing` between).
QWidget* makeWarningPanel(const QString& objectName, const ThemeData& theme, QWidget* parent, int spacing,
                          QVBoxLayout*& column);

}  // namespace ui
