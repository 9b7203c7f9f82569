// The new-customer form for the screenshot program.
#include "support/screenshot_registry.h"

#include "till/customer_form/clientes_form.h"
#include "ui/app_theme.h"

#include <QLabel>
#include <QLineEdit>

namespace {

REGISTER_SCREENSHOT("till-customer-form", [](bool dark) -> QWidget* {
  ui::AppTheme::initTextStyle();
  ui::AppTheme::changeTheme(dark ? ui::ThemeType::dark : ui::ThemeType::light);
  ui::AppTheme::setTextDirection(Qt::LeftToRight);
  ui::AppTheme::applyToApplication();
  auto* form = new till::ClientesForm();
  // A partly filled form after a refused save: typed texts and field messages.
  form->findChild<QLineEdit*>(QStringLiteral("idtField"))->setText(QStringLiteral("091234567"));
  form->findChild<QLineEdit*>(QStringLiteral("razonSocialField"))->setText(QStringLiteral("comercial andina s.a."));
  form->findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("ventas@andina"));
  form->guardar();
  return form;
});

}  // namespace
