/*
 * Builds the profile page once, in the constructor, and afterwards only writes texts into it. A
 * stack shows the spinner while the controller is loading and the company cards after that.
 * start() runs from the event loop, obtains the database and the API service and hands them to the
 * controller's init. Each changed() signal leads to rebuild(), which copies the controller's
 * values into the labels and fields, while the two buttons only call the controller.
 */
#include "orders/profile_screen.h"

#include "orders/page_fill.h"
#include "orders/profile_controller.h"
#include "orders/screen_parts.h"
#include "orders/session.h"

#include "backend/api_service.h"
#include "db/db_instance.h"
#include "platform/icons.h"
#include "platform/log.h"
#include "platform/provider_container.h"
#include "ui/app_theme.h"
#include "ui/my_card.h"
#include "ui/my_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orders {

namespace {

// Adds the caption and the field to the column as a pair and returns the field, so that rebuild()
// can set its text. The caption is a separate widget, hence the same label as the field's
// accessible name. Neither gets a parent here: the layout provides it.
QLineEdit* readOnlyField(const QString& label, const QString& objectName, const ui::ThemeData& theme,
                         QVBoxLayout* column) {
  column->addWidget(ui::MyText::bodySmall(label, {.muted = true}));
  auto* field = new QLineEdit();
  field->setObjectName(objectName);
  field->setAccessibleName(label);
  field->setReadOnly(true);
  field->setMinimumHeight(36);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                      " border-radius: 4px; padding: 2px 8px; }")
                           .arg(theme.colorScheme.surface.name(), theme.colorScheme.onSurface.name(),
                                theme.dividerColor.name()));
  column->addWidget(field);
  return field;
}

// The one colour serves for text and border, since arg() replaces both occurrences of %1.
QPushButton* textButton(const QString& text, const QString& objectName, const QColor& color) {
  return styledButton(text, objectName,
                      QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 4px;"
                                     " padding: 6px 14px; font-weight: bold; background: transparent; }")
                          .arg(color.name()));
}

// Places its text in the given column itself, unlike the three-argument titleBar of the shared
// screen parts, which returns a bar for the caller to place.
ui::MyText* titleBar(QVBoxLayout* column) {
  ui::MyText* title = ui::MyText::titleLarge(QStringLiteral("Perfil"), 700);
  title->setContentsMargins(20, 16, 20, 8);
  column->addWidget(title);
  return title;
}

}  // namespace

// The controller exists from the start but has no data before start(), so the rebuild() at the end
// of the constructor shows the spinner.
ProfileScreen::ProfileScreen(QWidget* parent) : QWidget(parent), _controller(std::make_unique<ProfileController>()) {
  setObjectName(QStringLiteral("ordersProfileScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  fillOrderPage(this, theme);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  titleBar(outer);
  // rebuild() picks the page by number, so the order of the addWidget calls counts: loading is 0,
  // the company content is 1.
  _states = new QStackedWidget(this);
  outer->addWidget(_states, 1);

  auto* loading = new QWidget();
  auto* loadingColumn = new QVBoxLayout(loading);
  auto* spinner = new QProgressBar();
  // An equal minimum and maximum turn the bar into a busy indicator without a percentage.
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(160);
  spinner->setTextVisible(false);
  loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
  _states->addWidget(loading);

  auto* scroll = new QScrollArea();
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget();
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  _states->addWidget(scroll);

  column->addWidget(ui::MyText::labelMedium(QStringLiteral("CUENTA"), 700, {.muted = true}));
  auto* company = new QWidget();
  auto* companyRow = new QHBoxLayout(company);
  companyRow->setContentsMargins(0, 0, 0, 0);
  companyRow->setSpacing(12);
  auto* icon = new QLabel();
  icon->setPixmap(platform::Icons::pixmap(platform::Icons::Company, 28, theme.colorScheme.primary));
  companyRow->addWidget(icon, 0, Qt::AlignTop);
  auto* companyTexts = new QVBoxLayout();
  companyTexts->setSpacing(2);
  companyTexts->addWidget(ui::MyText::bodySmall(QStringLiteral("Empresa por defecto"), {.muted = true}));
  // Empty for now: rebuild() fills this label, the RUC below it and the four read-only fields.
  _companyName = ui::MyText::titleSmall(QString(), 700);
  _companyName->setObjectName(QStringLiteral("ordersProfileCompany"));
  _companyName->setWordWrap(true);
  companyTexts->addWidget(_companyName);
  _companyRuc = ui::MyText::bodySmall(QString(), {.muted = true});
  companyTexts->addWidget(_companyRuc);
  companyRow->addLayout(companyTexts, 1);
  QPushButton* change = textButton(QStringLiteral("Cambiar"), QStringLiteral("ordersChangeCompany"), theme.colorScheme.primary);
  companyRow->addWidget(change, 0, Qt::AlignVCenter);
  column->addWidget(new ui::MyCard(company, 12));

  column->addWidget(ui::MyText::labelMedium(QStringLiteral("DATOS DE LA EMPRESA (solo lectura)"), 700, {.muted = true}));
  auto* data = new QWidget();
  auto* dataColumn = new QVBoxLayout(data);
  dataColumn->setContentsMargins(0, 0, 0, 0);
  dataColumn->setSpacing(4);
  _nombre = readOnlyField(QStringLiteral("Nombre"), QStringLiteral("ordersProfileNombre"), theme, dataColumn);
  _ruc = readOnlyField(QStringLiteral("RUC / ID"), QStringLiteral("ordersProfileRuc"), theme, dataColumn);
  _direccion = readOnlyField(QStringLiteral("Dirección"), QStringLiteral("ordersProfileDireccion"), theme, dataColumn);
  _ciudad = readOnlyField(QStringLiteral("Ciudad"), QStringLiteral("ordersProfileCiudad"), theme, dataColumn);
  column->addWidget(new ui::MyCard(data, 16));
  // Takes up the spare height, so the cards stay at the top of a tall window instead of spreading
  // out.
  column->addStretch(1);

  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("ordersProfileFooter"));
  footer->setAttribute(Qt::WA_StyledBackground, true);
  QColor tint = theme.colorScheme.primary;
  // The selector names the footer, so the tint does not pass on to the label and button inside. An
  // alpha of 25 out of 255 is about a tenth of full strength.
  footer->setStyleSheet(QStringLiteral("#ordersProfileFooter { background: rgba(%1,%2,%3,25); }")
                            .arg(tint.red())
                            .arg(tint.green())
                            .arg(tint.blue()));
  auto* footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(20, 10, 20, 10);
  // The stretch of 1 gives the text all the spare width and so pushes the button to the right
  // edge.
  footerRow->addWidget(ui::MyText::bodySmall(QStringLiteral("Ordenes de pedidos"), {.muted = true}), 1,
                       Qt::AlignCenter);
  QPushButton* logout = textButton(QStringLiteral("Log Out"), QStringLiteral("ordersLogoutButton"), theme.colorScheme.error);
  footerRow->addWidget(logout);
  outer->addWidget(footer);

  QPointer<ProfileScreen> self(this);
  // The returned task is not awaited. A QCoro task starts at once and runs on after its handle is
  // dropped, so the click handler returns while the dialog is still open. The same holds for
  // "Cambiar".
  connect(logout, &QPushButton::clicked, this, [self] {
    if (self) self->_controller->logout(platform::ProviderContainer::root());
  });
  connect(change, &QPushButton::clicked, this, [self] {
    if (self) self->_controller->showEmpresaSelector();
  });
  // Connected before start() is scheduled, so the changed() that init emits is not missed.
  connect(_controller.get(), &ProfileController::changed, this, &ProfileScreen::rebuild);
  rebuild();
  // A timer of zero puts the loading off until the event loop runs, when the constructor has
  // finished. With the screen as context, the call is dropped if the screen goes first.
  QTimer::singleShot(0, this, [self] {
    if (self) self->start();
  });
}

// Defined here because the header only forward-declares ProfileController, and unique_ptr needs
// the complete type to delete it.
ProfileScreen::~ProfileScreen() = default;

// Runs init even when something could not be opened, so the page leaves the spinner and shows what
// the session holds.
QCoro::Task<void> ProfileScreen::start() {
  QPointer<ProfileScreen> self(this);
  std::shared_ptr<db::AppDatabase> database;
  std::shared_ptr<backend::ApiService> api;
  // A failed database read skips the service as well and leaves both null; a failed service read
  // leaves only api null.
  try {
    database = co_await platform::ProviderContainer::root().readAsync(db::appDatabaseProvider);
    api = platform::ProviderContainer::root().read(backend::apiServiceProvider);
  } catch (...) {
    platform::logLine(QStringLiteral("[Profile] No se pudo abrir la base de datos"));
  }
  // The screen may have been destroyed while the database was opening. _controller is its member,
  // so this check must come before any use of it.
  if (!self) co_return;
  co_await _controller->init(api, database);
  if (self) rebuild();
}

// Changes texts only and creates no widgets, so it can run as often as changed() fires. The card's
// name and RUC come from the current company, or from the session without one, while the read-only
// fields come from the controller's texts; the two can differ when the `parametros` row holds
// another name.
void ProfileScreen::rebuild() {
  _states->setCurrentIndex(_controller->isLoading() ? 0 : 1);
  const auto& actual = _controller->empresaActual();
  _companyName->setText(actual ? actual->nombre : sessionText("ciarazonsocial"));
  _companyRuc->setText(actual ? actual->ruc : sessionText("ciaruc"));
  _nombre->setText(_controller->nombreEmpresa());
  _ruc->setText(_controller->rucEmpresa());
  _direccion->setText(_controller->direccionEmpresa());
  _ciudad->setText(_controller->ciudadEmpresa());
}

}  // namespace orders
