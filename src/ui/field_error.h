#pragma once

// The message line under a form field: hidden until the field has an error.
#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace ui {

struct ThemeData;

// A hidden, word-wrapped label in the theme's error colour.
QLabel* makeFieldErrorLabel(const QString& objectName, const ThemeData& theme, QWidget* parent);

// Shows the message (also as the label's accessible name), or hides the label without one.
void showFieldError(QLabel* label, const std::optional<QString>& message);

}  // namespace ui
