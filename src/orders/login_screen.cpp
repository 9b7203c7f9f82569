/*
 * Builds the login form and ties it to a `LoginController` that holds the values. Edits flow from
 * the widgets into the controller; its `changed` signal flows back through `rebuild`, which writes
 * fields, messages, eye and button from the controller's state. Since both directions meet in the
 * same widgets, values are compared before they are set. The remembered login arrives one turn of
 * the event loop after construction, and closing the screen tells the controller, so that a login
 * still running leaves the page alone.
 */
#include "orders/login_screen.h"

#include "orders/full_app_screen.h"
#include "orders/login_controller.h"
#include "orders/page_fill.h"

#include "platform/icons.h"
#include "platform/notices.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "ui/field_error.h"
#include "ui/hidden_text.h"
#include "ui/app_theme.h"
#include "ui/my_button.h"
#include "ui/my_text.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orders {

namespace {

QLineEdit* makeField(const QString& objectName, const QString& hint, platform::IconGlyph glyph,
                     const ui::ThemeData& theme, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setPlaceholderText(hint);
  // A placeholder vanishes once text is typed; the accessible name keeps the field identifiable to
  // a screen reader.
  field->setAccessibleName(hint);
  field->addAction(platform::Icons::icon(glyph, 20, theme.colorScheme.onSurfaceVariant), QLineEdit::LeadingPosition);
  field->setMinimumHeight(48);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                                      " padding: 4px 8px; }")
                           .arg(theme.colorScheme.surface.name(), theme.colorScheme.onSurface.name(),
                                theme.dividerColor.name()));
  return field;
}

}  // namespace

// The shell is made by this function only when a login succeeds, so opening the login page does
// not build the order pages.
LoginScreen::LoginScreen(QWidget* parent)
    : QWidget(parent), _controller(std::make_shared<LoginController>([] { return new ShoppingManagerFullApp(); })) {
  setObjectName(QStringLiteral("ordersLoginScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  fillOrderPage(this, theme);
  platform::ServiceLocator::instance().put<LoginController>(
      _controller, {.tag = QString::fromLatin1(LoginController::kTag), .owner = this});

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  // The content grows to the height of the view, which gives the stretches above and below the
  // form room to centre it. In a low window the area scrolls instead.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* content = new QWidget(scroll);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  // Must follow `setWidget`, which switches the widget's own background filling on; left on, it
  // would cover the page's fill.
  content->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(20, 20, 20, 20);
  // The form keeps a readable width on wide windows.
  auto* form = new QWidget(content);
  form->setMaximumWidth(480);
  centre->addWidget(form);
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addStretch(1);

  ui::MyText* title = ui::MyText::displaySmall(QStringLiteral("Hola, regresaste!"), {.fontSize = 28});
  title->setObjectName(QStringLiteral("ordersLoginTitle"));
  column->addWidget(title);
  ui::MyText* subtitle = ui::MyText::bodyMedium(
      QStringLiteral("Bienvenido de nuevo, \npor favor ingresa tus credenciales."),
      {.muted = true, .textAlign = Qt::AlignCenter});
  subtitle->setWordWrap(true);
  column->addWidget(subtitle);
  column->addSpacing(16);

  _login = makeField(QStringLiteral("ordersLoginField"), QStringLiteral("Login o ID"), platform::Icons::User, theme, form);
  column->addWidget(_login);
  _loginError = ui::makeFieldErrorLabel(QStringLiteral("ordersLoginError"), theme, form);
  column->addWidget(_loginError);

  _password = makeField(QStringLiteral("ordersPasswordField"), QStringLiteral("Clave de acceso"), platform::Icons::Lock,
                        theme, form);
  // Starts without icon or name; `rebuild` gives it both according to whether the password is
  // visible.
  _eyeAction = _password->addAction(QIcon(), QLineEdit::TrailingPosition);
  // Qt makes the tool button for the action itself and offers no direct access to it. The action's
  // associated objects also include the line edit, which the cast filters out.
  for (QObject* object : _eyeAction->associatedObjects()) {
    if (auto* button = qobject_cast<QToolButton*>(object)) button->setObjectName(QStringLiteral("ordersShowPassword"));
  }
  column->addWidget(_password);
  _passwordError = ui::makeFieldErrorLabel(QStringLiteral("ordersPasswordError"), theme, form);
  column->addWidget(_passwordError);

  _remember = new QCheckBox(QStringLiteral("Recordar mis datos"), form);
  _remember->setObjectName(QStringLiteral("ordersRememberMe"));
  _remember->setAccessibleName(_remember->text());
  // The box keeps its outline on the dark page.
  _remember->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1;"
                                          " border-radius: 3px; background: transparent; }"
                                          " QCheckBox::indicator:checked { background: %2; border-color: %2; }")
                               .arg(theme.colorScheme.onSurfaceVariant.name(), theme.colorScheme.primary.name()));
  column->addWidget(_remember);
  column->addSpacing(8);

  auto* buttonContent = new QWidget();
  auto* buttonRow = new QHBoxLayout(buttonContent);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(8);
  buttonRow->addStretch(1);
  // Empty until `rebuild` writes the text, because text and icon depend on whether a login is
  // running.
  _buttonLabel = ui::MyText::labelLarge(QString(), {.color = theme.colorScheme.onPrimary});
  buttonRow->addWidget(_buttonLabel);
  _buttonIcon = new QLabel(buttonContent);
  buttonRow->addWidget(_buttonIcon);
  buttonRow->addStretch(1);
  // The callbacks below hold this guarded pointer, so one that runs after the screen has gone does
  // nothing.
  QPointer<LoginScreen> self(this);
  _button = ui::MyButton::block(
      theme.colorScheme.primary, buttonContent,
      [self] {
        // Not awaited: a successful login replaces this page.
        if (self) self->_controller->login(platform::ProviderContainer::root());
      },
      4, 2);
  _button->setObjectName(QStringLiteral("ordersLoginButton"));
  platform::keepClearOfNotices(_button);
  column->addWidget(_button);
  column->addStretch(1);

  // textChanged, not textEdited: text set through the accessibility interface counts as typed.
  connect(_login, &QLineEdit::textChanged, this, [this](const QString& text) { _controller->loginText = text; });
  connect(_password, &QLineEdit::textChanged, this, [this](const QString& text) { _controller->passwordText = text; });
  connect(_remember, &QCheckBox::toggled, this, [this](bool on) {
    // Stops the echo: when loading turns `rememberMe` on, `rebuild` checks the box, `toggled`
    // reports true, the values already agree and no further `changed` is sent.
    if (_controller->rememberMe != on) _controller->setRememberMe(on);
  });
  connect(_eyeAction, &QAction::triggered, this, [this] { _controller->toggle(); });
  connect(_controller.get(), &LoginController::changed, this, &LoginScreen::rebuild);
  // Run once by hand after connecting, since the eye, the button text and the error labels get
  // their first state here.
  rebuild();
  // Loading waits for the event loop, so the constructor finishes first; the `changed` it sends
  // then fills the fields.
  QTimer::singleShot(0, this, [self] {
    if (self) self->_controller->loadRememberedData();
  });
}

// Runs before the members are released, while the controller is certain to exist. From then on
// `login` skips the steps that touch the screen.
LoginScreen::~LoginScreen() { _controller->onClose(); }

void LoginScreen::rebuild() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  // Set only when different: `setText` moves the cursor to the end and clears the undo history,
  // which would disturb someone who toggles the eye in the middle of a word.
  if (_login->text() != _controller->loginText) _login->setText(_controller->loginText);
  if (_password->text() != _controller->passwordText) _password->setText(_controller->passwordText);
  const bool visible = _controller->passwordVisible();
  ui::setTextHidden(_password, !visible);
  const QString eyeName = visible ? QStringLiteral("Ocultar contraseña") : QStringLiteral("Mostrar contraseña");
  // The icon shows the present state, an open eye while the text is visible; the name says what a
  // press will do.
  _eyeAction->setIcon(platform::Icons::icon(visible ? platform::Icons::Eye : platform::Icons::EyeOff, 20,
                                            theme.colorScheme.onSurfaceVariant));
  _eyeAction->setText(eyeName);
  _eyeAction->setToolTip(eyeName);
  for (QObject* object : _eyeAction->associatedObjects()) {
    // The name is set on the button as well as on the action, and is renewed here because its
    // meaning flips with each toggle.
    if (auto* button = qobject_cast<QToolButton*>(object)) button->setAccessibleName(eyeName);
  }
  if (_remember->isChecked() != _controller->rememberMe) _remember->setChecked(_controller->rememberMe);
  // Passed on even when there is no error, so that a message from an earlier attempt goes away
  // once the field passes.
  ui::showFieldError(_loginError, _controller->loginError());
  ui::showFieldError(_passwordError, _controller->passwordError());
  const bool loading = _controller->isLoading();
  const QString label = loading ? QStringLiteral("INGRESANDO...") : QStringLiteral("INGRESAR");
  _buttonLabel->setText(label);
  _button->setAccessibleName(label);
  _buttonIcon->setPixmap(platform::Icons::pixmap(loading ? platform::Icons::Refresh : platform::Icons::ArrowForward, 20,
                                                 theme.colorScheme.onPrimary));
  // Disabled for the whole login and enabled again by the `changed` that `finish` sends; each way
  // out of `login` with the screen still open has to pass through there.
  _button->setEnabled(!loading);
}

}  // namespace orders
