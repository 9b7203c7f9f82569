#include "ui/field_error.h"

#include "ui/theme_data.h"

#include <QLabel>

namespace ui {

QLabel* makeFieldErrorLabel(const QString& objectName, const ThemeData& theme, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.error.name()));
  label->setWordWrap(true);
  label->hide();
  return label;
}

void showFieldError(QLabel* label, const std::optional<QString>& message) {
  label->setText(message.value_or(QString()));
  label->setAccessibleName(message.value_or(QString()));
  label->setVisible(message.has_value());
}

}  // namespace ui
