/*
 * Builds the cashier's login page and keeps its widgets in step with a LogInController. What the
 * cashier types or ticks goes straight into the controller, and the controller's changed signal
 * comes back through rebuild(), which copies its state into the widgets. Setting a widget raises
 * its own change signal again, so comparisons on both sides keep that round trip from repeating.
 * The page itself owns just the eye's show/hide state and the direction the arrow was last sent.
 * The logins and the database retry are coroutines started from clicks and not awaited. Both
 * animations work by shifting layout margins.
 */
#include "till/log_in_screen.h"

#include "till/log_in_controller.h"
#include "till/screen_parts.h"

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
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace till {

namespace {

// Pixels the label and arrow of the login button move. The row's left and right margins add up to
// this value in each position, so the content slides without changing the button's size.
constexpr int kArrowTravel = 8;

// Makes a field with a leading icon. The hint doubles as the accessible name, because the
// placeholder disappears once the field holds text.
QLineEdit* makeField(const QString& objectName, const QString& hint, platform::IconGlyph glyph,
                     const ui::ThemeData& theme, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setPlaceholderText(hint);
  field->setAccessibleName(hint);
  field->addAction(platform::Icons::icon(glyph, 20, theme.colorScheme.onSurfaceVariant), QLineEdit::LeadingPosition);
  field->setMinimumHeight(48);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 4px; padding: 4px 8px; }")
                           .arg(theme.cardColor.name()));
  return field;
}

}  // namespace

// The controller exists before the widgets, since the handlers and the first rebuild() read it.
// The widgets and the connections must be in place before that rebuild, which dereferences nearly
// all of the widget members.
LogInScreen::LogInScreen(QWidget* parent) : QWidget(parent), _controller(std::make_shared<LogInController>()) {
  setObjectName(QStringLiteral("logInScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme.scaffoldBackgroundColor);
  setPalette(palette);

  platform::ServiceLocator::instance().put<LogInController>(
      _controller, {.tag = QString::fromLatin1(LogInController::kTag), .owner = this});

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("logInScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("logInContent"));
  scroll->setWidget(content);
  // The page's own background shows through.
  scroll->viewport()->setAutoFillBackground(false);
  // Must follow setWidget(), which turns the fill on for the widget it receives; set earlier, it
  // would be undone and the content would cover the page's colour.
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 64, 20, 20);
  column->setSpacing(12);

  ui::MyText* title = ui::MyText::titleLarge(QStringLiteral("Hola, regresaste!"), 700, {.textAlign = Qt::AlignCenter});
  title->setObjectName(QStringLiteral("logInTitle"));
  column->addWidget(title);
  ui::MyText* subtitle = ui::MyText::bodyMedium(
      QStringLiteral("Bienvenido de nuevo, \n por favor ingresa tus credenciales."),
      {.muted = true, .textAlign = Qt::AlignCenter});
  subtitle->setWordWrap(true);
  column->addWidget(subtitle);
  column->addSpacing(20);

  // The button callbacks below are plain functions with no receiver that Qt could disconnect, so
  // they hold this guarded pointer, which becomes null when the page is destroyed.
  QPointer<LogInScreen> self(this);
  // Shown while the local database cannot be opened.
  QVBoxLayout* databaseColumn = nullptr;
  _databasePanel = ui::makeWarningPanel(QStringLiteral("logInDatabaseNotice"), theme, content, 12, databaseColumn);
  _databaseMessage = new QLabel(_databasePanel);
  _databaseMessage->setObjectName(QStringLiteral("logInDatabaseMessage"));
  _databaseMessage->setWordWrap(true);
  // Lets the cashier select and copy the database path that the message contains.
  _databaseMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  _databaseMessage->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.onErrorContainer.name()));
  databaseColumn->addWidget(_databaseMessage);
  _databaseRetry = filledButton(
      QStringLiteral("Reintentar"), QStringLiteral("logInDatabaseRetry"),
      [self] {
        // Not awaited: the page may close before the opening ends.
        if (self) self->_controller->retryDatabase();
      },
      theme.colorScheme.primary, theme);
  databaseColumn->addWidget(_databaseRetry, 0, Qt::AlignRight);
  column->addWidget(_databasePanel);

  _loginId = makeField(QStringLiteral("loginIdField"), QStringLiteral("Id o Correo electrónico"), platform::Icons::Mail,
                       theme, content);
  column->addWidget(_loginId);
  _loginIdError = ui::makeFieldErrorLabel(QStringLiteral("loginIdError"), theme, content);
  column->addWidget(_loginIdError);

  // The password row moves sideways when the field shakes.
  _passwordRow = new QHBoxLayout();
  _passwordRow->setContentsMargins(0, 0, 0, 0);
  _password = makeField(QStringLiteral("passwordField"), QStringLiteral("Clave de acceso"), platform::Icons::Lock, theme,
                        content);
  ui::setTextHidden(_password, true);
  _passwordRow->addWidget(_password, 1);
  // The eye sits at the end of the field; its button is the action's widget.
  _eyeAction = _password->addAction(QIcon(), QLineEdit::TrailingPosition);
  // An action added to a QLineEdit is associated with the field itself as well as with the tool
  // button the field creates for it. The cast picks out the button; if none is found, _eye stays
  // null, which is why its uses are guarded.
  for (QObject* object : _eyeAction->associatedObjects()) {
    if (auto* button = qobject_cast<QToolButton*>(object)) _eye = button;
  }
  if (_eye) _eye->setObjectName(QStringLiteral("showPasswordButton"));
  column->addLayout(_passwordRow);
  _passwordError = ui::makeFieldErrorLabel(QStringLiteral("passwordError"), theme, content);
  column->addWidget(_passwordError);

  _remember = new QCheckBox(QStringLiteral("Recordar mis datos"), content);
  _remember->setObjectName(QStringLiteral("rememberMeCheck"));
  _remember->setAccessibleName(_remember->text());
  column->addWidget(_remember);
  column->addSpacing(12);

  auto* buttonContent = new QWidget();
  _arrowRow = new QHBoxLayout(buttonContent);
  // The resting position, left 0 and right 8. It has to agree with _arrowShownForward starting as
  // false, or the first animation would begin from the wrong side.
  _arrowRow->setContentsMargins(0, 0, kArrowTravel, 0);
  _arrowRow->setSpacing(8);
  _arrowRow->addStretch(1);
  auto* label = ui::MyText::labelLarge(QStringLiteral("Ingresar"), {.color = theme.colorScheme.onPrimary});
  _arrowRow->addWidget(label);
  auto* arrow = new QLabel(buttonContent);
  arrow->setPixmap(platform::Icons::pixmap(platform::Icons::ArrowForward, 20, theme.colorScheme.onPrimary));
  _arrowRow->addWidget(arrow);
  _arrowRow->addStretch(1);
  ui::MyButton* loginButton = ui::MyButton::block(
      theme.colorScheme.primary, buttonContent,
      [self] {
        if (!self) return;
        // Not awaited: the page may be replaced before the login ends.
        self->_controller->login(platform::ProviderContainer::root());
      },
      4, 2);
  loginButton->setObjectName(QStringLiteral("loginButton"));
  platform::keepClearOfNotices(loginButton);
  loginButton->setAccessibleName(QStringLiteral("Ingresar"));
  column->addWidget(loginButton);

  auto* pinButton = new QPushButton(QStringLiteral("Ingresar con PIN (Offline)"), content);
  pinButton->setObjectName(QStringLiteral("pinLoginButton"));
  pinButton->setAccessibleName(pinButton->text());
  pinButton->setFlat(true);
  pinButton->setCursor(Qt::PointingHandCursor);
  pinButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(theme.colorScheme.primary.name()));
  column->addWidget(pinButton, 0, Qt::AlignHCenter);
  _pinButton = pinButton;
  _pinLock = ui::makeFieldErrorLabel(QStringLiteral("pinLockMessage"), theme, content);
  _pinLock->setAlignment(Qt::AlignCenter);
  column->addWidget(_pinLock);
  column->addStretch(1);

  // textChanged, not textEdited: text set through the accessibility interface counts as typed.
  connect(_loginId, &QLineEdit::textChanged, this, [this](const QString& text) { _controller->emailText = text; });
  // Goes through setPasswordText() instead of writing passwordText directly, because emptying the
  // field must also end the hold of a remembered password.
  connect(_password, &QLineEdit::textChanged, this, [this](const QString& text) { _controller->setPasswordText(text); });
  // setChecked() in rebuild() raises toggled too. By then the flag already equals the box, so the
  // handler returns and does not emit changed from inside a rebuild.
  connect(_remember, &QCheckBox::toggled, this, [this](bool on) {
    if (_controller->rememberMe == on) return;
    _controller->rememberMe = on;
    emit _controller->changed();
  });
  // The eye is page state that the controller knows nothing about, so no changed signal follows
  // and the page rebuilds itself.
  connect(_eyeAction, &QAction::triggered, this, [this] {
    _showPassword = !_showPassword;
    rebuild();
  });
  connect(pinButton, &QPushButton::clicked, this, [self] {
    if (self) self->_controller->loginOfflinePin();
  });
  connect(_controller.get(), &LogInController::changed, this, &LogInScreen::rebuild);
  connect(_controller.get(), &LogInController::passwordShakeRequested, this, &LogInScreen::shakePassword);

  // Gives the eye its icon and name, and hides or shows the database notice, before the page first
  // appears.
  rebuild();
  // The remembered login arrives a moment after the page opens.
  QTimer::singleShot(0, this, [self] {
    if (self) self->_controller->applyRemembered();
  });
}

LogInScreen::~LogInScreen() = default;

// Copies the whole controller state into the widgets. It runs on each changed signal, possibly in
// the middle of typing, so repeating it with the same state must have no visible effect.
void LogInScreen::rebuild() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  // setText() moves the cursor to the end and clears the undo history, even for equal text.
  // Without the comparison, a rebuild while the cashier edits the middle of the id would throw the
  // cursor out of place.
  if (_loginId->text() != _controller->emailText) _loginId->setText(_controller->emailText);
  if (_password->text() != _controller->passwordText) _password->setText(_controller->passwordText);
  // A remembered password is never shown in clear: the eye only shows what was typed here.
  const bool inClear = _showPassword && !_controller->passwordRemembered;
  ui::setTextHidden(_password, !inClear);
  _eyeAction->setEnabled(!_controller->passwordRemembered);
  const QString eyeName = _showPassword ? QStringLiteral("Ocultar contraseña") : QStringLiteral("Mostrar contraseña");
  _eyeAction->setIcon(platform::Icons::icon(_showPassword ? platform::Icons::EyeOff : platform::Icons::Eye, 20,
                                            theme.colorScheme.onSurfaceVariant));
  _eyeAction->setText(eyeName);
  _eyeAction->setToolTip(eyeName);
  if (_eye) _eye->setAccessibleName(eyeName);
  if (_remember->isChecked() != _controller->rememberMe) _remember->setChecked(_controller->rememberMe);
  ui::showFieldError(_loginIdError, _controller->loginIdError);
  ui::showFieldError(_passwordError, _controller->passwordError);
  ui::showFieldError(_pinLock, _controller->pinLockMessage());
  _pinButton->setEnabled(!_controller->pinChecking);
  // The text is replaced just while there is a message; once the database opens, the panel is
  // hidden and its old text no longer matters.
  if (_controller->databaseUnavailable) {
    _databaseMessage->setText(*_controller->databaseUnavailable);
    _databaseMessage->setAccessibleName(*_controller->databaseUnavailable);
  }
  _databasePanel->setVisible(_controller->databaseUnavailable.has_value());
  // Disabled while a retry runs, so a second click cannot start another opening alongside it.
  _databaseRetry->setEnabled(!_controller->databaseRetrying);
  // Compares with the direction last sent, not with the margins, so rebuilds during the 500 ms of
  // movement do not restart the animation.
  if (_arrowShownForward != _controller->arrowForward) animateArrow(_controller->arrowForward);
}

// Swings the password row by changing its margins. A shake still running is stopped first,
// otherwise two animations would write the same margins in turn.
void LogInScreen::shakePassword() {
  if (_shake) _shake->stop();
  auto* shake = new QVariantAnimation(this);
  // Three swings of 50 ms each way, 1% of the field's width to each side.
  const int amplitude = std::max(1, _password->width() / 100);
  shake->setDuration(100);
  shake->setLoopCount(3);
  // Each loop starts and ends at 0, so the three repetitions join without a jump.
  shake->setStartValue(0);
  shake->setKeyValueAt(0.25, -amplitude);
  shake->setKeyValueAt(0.75, amplitude);
  shake->setEndValue(0);
  // The easing applies to the whole loop, not to each swing: progress is the square of the elapsed
  // fraction, so the leftmost point (0.25) comes at 50 ms and the rightmost (0.75) at about 87 ms.
  shake->setEasingCurve(QEasingCurve::InQuad);
  connect(shake, &QVariantAnimation::valueChanged, this, [this, amplitude](const QVariant& value) {
    const int offset = value.toInt();
    // The two margins add up to twice the amplitude, so the field keeps its width while it swings.
    // With amplitude 4, offset -4 gives margins 0 and 8, and offset 4 gives 8 and 0.
    _passwordRow->setContentsMargins(amplitude + offset, 0, amplitude - offset, 0);
  });
  // Offset 0 still leaves the amplitude as margin on both sides; clearing it returns the field to
  // its full width.
  connect(shake, &QVariantAnimation::finished, this, [this] { _passwordRow->setContentsMargins(0, 0, 0, 0); });
  _shake = shake;
  // The animation deletes itself once stopped, and the QPointer in _shake then turns null, so the
  // next shake never touches a dead object.
  shake->start(QAbstractAnimation::DeleteWhenStopped);
}

// Slides the label and arrow to the forward or resting position. The direction is recorded before
// the animation starts, because rebuild() compares against it.
void LogInScreen::animateArrow(bool forward) {
  _arrowShownForward = forward;
  if (_arrow) _arrow->stop();
  auto* arrow = new QVariantAnimation(this);
  arrow->setDuration(500);
  arrow->setEasingCurve(QEasingCurve::InQuad);
  const QMargins margins = _arrowRow->contentsMargins();
  // Starts from where the row stands now. If the direction turns while the left margin is 5, the
  // row goes back from 5 to 0 instead of jumping to 8 first.
  arrow->setStartValue(margins.left());
  arrow->setEndValue(forward ? kArrowTravel : 0);
  connect(arrow, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const int left = value.toInt();
    // A left margin of 3 leaves 5 on the right, keeping the total at kArrowTravel.
    _arrowRow->setContentsMargins(left, 0, kArrowTravel - left, 0);
  });
  _arrow = arrow;
  arrow->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace till
