/*
 * Creates form error widgets hidden, so they can sit in a layout before there is anything to
 * report. The label is switched by showFieldError, while revealing the warning panel is left to
 * its caller.
 */
#include "ui/field_error.h"

#include "ui/theme_data.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

QLabel* makeFieldErrorLabel(const QString& objectName, const ThemeData& theme, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.error.name()));
  label->setWordWrap(true);
  label->hide();
  return label;
}

// Visibility follows the optional, not the text: a present but empty message still shows the
// label, as a blank line.
void showFieldError(QLabel* label, const std::optional<QString>& message) {
  label->setText(message.value_or(QString()));
  label->setAccessibleName(message.value_or(QString()));
  label->setVisible(message.has_value());
}

QWidget* makeWarningPanel(const QString& objectName, const ThemeData& theme, QWidget* parent, int spacing,
                          QVBoxLayout*& column) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(objectName);
  panel->setAttribute(Qt::WA_StyledBackground, true);
  // The id selector keeps the background off the widgets placed inside the panel.
  panel->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                           .arg(objectName, theme.colorScheme.errorContainer.name()));
  column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(spacing);
  panel->hide();
  return panel;
}

}  // namespace ui
