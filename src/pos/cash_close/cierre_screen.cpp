/*
 * Shows the cash close to the cashier and passes what is typed to CierreController, which holds
 * the state and does the work. The constructor builds a stack of form, loading and error pages,
 * with the notice of unconfirmed closes above it and the two buttons below it. Typed amounts go
 * straight to the controller; loads, the close and the breakdown run as coroutines. Progress comes
 * back through the controller's changed signal, on which rebuild() copies its state into the
 * widgets. As the screen can go while a coroutine waits, the code after a wait looks at a QPointer
 * before touching the screen again.
 */
#include "pos/cash_close/cierre_screen.h"

#include "backend/api_service.h"
#include "backend/json_text.h"
#include "db/app_database.h"
#include "platform/notices.h"
#include "platform/prompter.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "pos/cash_close/cierre_controller.h"
#include "pos/cash_close/desglose_dialog.h"
#include "ui/app_theme.h"
#include "ui/field_error.h"
#include "ui/my_button.h"
#include "ui/my_card.h"
#include "ui/my_text.h"
#include "ui/pop_screen.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

namespace pos {

namespace {

// Indexes into _pages. The constructor must insert the pages in this order: QStackedWidget appends
// a page whose index lies beyond the current count, so another order would give pages other
// numbers than these.
enum Page { kFormPage = 0, kLoadingPage = 1, kErrorPage = 2 };

// A text of a payment-form row: a missing value shows as `missing`, a text as
// itself, anything else in its plain text form.
QString rowText(const Json& row, const char* key, const QString& missing) {
  const auto it = row.find(key);
  if (it == row.end() || it->is_null()) return missing;
  return backend::jsonText(*it);
}

// The input hint only suggests a keyboard for numbers; it refuses no character. Other text can
// therefore still arrive and has to go through readAmount().
QLineEdit* amountField(const QString& objectName, const QString& label, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setPlaceholderText(label);
  field->setAccessibleName(label);
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return field;
}

// The box takes over `field` and `trailing`: adding the row to the box's layout makes them
// children of the box, whatever parent they had before.
QWidget* labelled(const QString& label, QWidget* field, QWidget* trailing = nullptr) {
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 4, 0, 4);
  column->addWidget(ui::MyText::labelMedium(label, 500));
  auto* row = new QHBoxLayout();
  row->addWidget(field, 1);
  if (trailing) row->addWidget(trailing);
  column->addLayout(row);
  return box;
}

// Sets `body` to the layout inside the card, so the caller adds its rows below the title after the
// card is made.
ui::MyCard* card(const QString& title, QVBoxLayout*& body) {
  auto* content = new QWidget();
  body = new QVBoxLayout(content);
  body->setContentsMargins(0, 0, 0, 0);
  body->addWidget(ui::MyText::titleMedium(title, 600));
  return new ui::MyCard(content, 16);
}

QAbstractButton* textButton(const QString& caption, const QString& objectName, ui::MyButton::Action action) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  auto* label = ui::MyText::bodyMedium(caption, {.color = theme.colorScheme.onPrimary, .fontWeight = 600});
  label->setAlignment(Qt::AlignCenter);
  auto* button = ui::MyButton::block(theme.colorScheme.primary, label, std::move(action), 4, 0);
  button->setObjectName(objectName);
  button->setAccessibleName(caption);
  return button;
}

}  // namespace

// The order matters: the controller comes first because buildForm() reads it, and rebuild() comes
// after the pages, the notice and the actions because it writes to widgets of all three.
CierreScreen::CierreScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("cierreScreen"));
  auto& locator = platform::ServiceLocator::instance();
  _controller = locator.tryFind<CierreController>();
  // A controller already registered is used again with the amounts it holds;
  // syncLocalFieldsWithController() and buildForm() bring them back into the fields.
  if (!_controller) {
    auto made = std::make_shared<CierreController>(platform::ProviderContainer::root().read(backend::apiServiceProvider),
                                                   locator.find<db::AppDatabase>());
    _controller = &locator.put<CierreController>(std::move(made), {.owner = this});
  }

  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  // A plain child widget does not paint the Window colour of its palette unless it fills its own
  // background.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme.scaffoldBackgroundColor);
  setPalette(palette);

  auto* column = new QVBoxLayout(this);
  column->addWidget(ui::MyText::titleMedium(QStringLiteral("Cierre de caja"), 600));
  // Placed outside the stack, so that the notice can stay in sight on the loading and error pages
  // too.
  column->addWidget(buildUnansweredNotice());
  _pages = new QStackedWidget(this);
  column->addWidget(_pages, 1);

  auto* scroll = new QScrollArea();
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(buildForm());
  _pages->insertWidget(kFormPage, scroll);

  auto* loading = new QProgressBar();
  loading->setObjectName(QStringLiteral("cierreLoading"));
  // An equal minimum and maximum of 0 make Qt show a moving busy bar instead of a percentage.
  loading->setRange(0, 0);
  loading->setTextVisible(false);
  auto* loadingPage = new QWidget();
  auto* loadingBox = new QVBoxLayout(loadingPage);
  loadingBox->addStretch(1);
  loadingBox->addWidget(loading);
  loadingBox->addStretch(1);
  _pages->insertWidget(kLoadingPage, loadingPage);

  auto* errorPage = new QWidget();
  auto* errorBox = new QVBoxLayout(errorPage);
  errorBox->addStretch(1);
  _error = ui::MyText::bodyMedium(QString());
  _error->setObjectName(QStringLiteral("cierreError"));
  _error->setAlignment(Qt::AlignCenter);
  _error->setWordWrap(true);
  errorBox->addWidget(_error);
  // loadAll() clears the error and notifies before it asks the back end again, so a retry moves
  // from this page to the loading page at once.
  errorBox->addWidget(textButton(QStringLiteral("Reintentar"), QStringLiteral("cierreRetry"),
                                 [this] { reload(); }));
  errorBox->addStretch(1);
  _pages->insertWidget(kErrorPage, errorPage);
  column->addWidget(buildActions());

  connect(_controller, &CierreController::changed, this, &CierreScreen::rebuild);
  syncLocalFieldsWithController();
  rebuild();
  // The first load starts once the screen is on its way to the window.
  QTimer::singleShot(0, this, [this] { reload(); });
}

CierreScreen::~CierreScreen() = default;

// Makes the widgets once. The summary labels and the payment forms get their content later, from
// rebuild(); only the cash text is read from the controller here.
QWidget* CierreScreen::buildForm() {
  auto* form = new QWidget();
  auto* column = new QVBoxLayout(form);

  QVBoxLayout* resumen = nullptr;
  column->addWidget(card(QStringLiteral("Resumen comprobantes"), resumen));
  for (QLabel** label : {&_total, &_desde, &_hasta, &_periodo}) {
    *label = ui::MyText::bodyMedium(QString());
    resumen->addWidget(*label);
  }
  _total->setObjectName(QStringLiteral("cierreTotalCmptes"));
  _desde->setObjectName(QStringLiteral("cierreDesde"));
  _hasta->setObjectName(QStringLiteral("cierreHasta"));
  _periodo->setObjectName(QStringLiteral("cierrePeriodo"));

  // Keeps the place between the two cards, so rebuildFormasPago() can swap its widget without
  // disturbing their order.
  _formasPagoBox = new QVBoxLayout();
  column->addLayout(_formasPagoBox);

  QVBoxLayout* totales = nullptr;
  column->addWidget(card(QStringLiteral("Totales de caja"), totales));
  // Ties each field to the controller setter that receives its value, so one loop builds and
  // connects the three alike.
  struct Amount {
    QLineEdit** field;
    const char* objectName;
    const char* label;
    void (CierreController::*set)(double);
  };
  const Amount amounts[] = {
      {&_proveedor, "cierreProveedor", "Total pagado a proveedores", &CierreController::setTxtProveedor},
      {&_cajaChica, "cierreCajaChica", "Total pagado por caja chica", &CierreController::setTxtCajaChica},
      {&_cobros, "cierreCobros", "Total cobros registrados", &CierreController::setVlrCxc},
  };
  for (const Amount& amount : amounts) {
    const QString label = QString::fromUtf8(amount.label);
    *amount.field = amountField(QString::fromLatin1(amount.objectName), label, form);
    // `set` and `label` are captured by value because the handler runs long after the loop's
    // variables are gone.
    connect(*amount.field, &QLineEdit::textChanged, this, [this, set = amount.set, label](const QString& text) {
      if (!_controller) return;
      const AmountReading reading = readAmount(text);
      ((*_controller).*set)(reading.value.value_or(0.0));
      // The label is the key of the mark: setAmountFault() drops the label's earlier mark before
      // adding a new one. A text without a value counts as 0.0 above, and the mark makes
      // procesarCierre() refuse the close instead of sending that zero. Two fields with the same
      // label would overwrite each other's mark.
      _controller->setAmountFault(label, reading.fault);
    });
    totales->addWidget(labelled(label, *amount.field));
  }
  const QString efectivoLabel = QString::fromUtf8(CierreController::kEfectivoLabel);
  _efectivo = amountField(QStringLiteral("cierreEfectivo"), efectivoLabel, form);
  _efectivo->setText(_controller->efectivoText());
  // Unlike the three amounts above, the cash total is kept as raw text and read only when the
  // close is processed, so no fault is marked while typing.
  connect(_efectivo, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (_controller) _controller->setEfectivoText(text);
  });
  totales->addWidget(labelled(efectivoLabel, _efectivo,
                              textButton(QStringLiteral("Desglose"), QStringLiteral("cierreDesglose"),
                                         [this] { openBreakdown(); })));

  column->addStretch(1);
  return form;
}

QWidget* CierreScreen::buildUnansweredNotice() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  QVBoxLayout* column = nullptr;
  _unanswered = ui::makeWarningPanel(QStringLiteral("cierreSinConfirmar"), theme, this, 4, column);
  const QColor color = theme.colorScheme.onErrorContainer;
  _unansweredTitle = ui::MyText::titleSmall(QString(), 700, {.color = color});
  _unansweredTitle->setObjectName(QStringLiteral("cierreSinConfirmarTitulo"));
  _unansweredText = ui::MyText::bodyMedium(QString(), {.color = color});
  _unansweredText->setObjectName(QStringLiteral("cierreSinConfirmarTexto"));
  _unansweredText->setWordWrap(true);
  // Lets the cashier select and copy the details of an unconfirmed close.
  _unansweredText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(_unansweredTitle);
  column->addWidget(_unansweredText);
  return _unanswered;
}

// "Procesar" and "Cancelar", below the scrolling form: always in sight.
QWidget* CierreScreen::buildActions() {
  _actions = new QWidget(this);
  _actions->setObjectName(QStringLiteral("cierreAcciones"));
  auto* actions = new QHBoxLayout(_actions);
  actions->setContentsMargins(0, 0, 0, 0);
  _procesarCaption = ui::MyText::bodyMedium(QStringLiteral("Procesar"),
                                            {.color = ui::AppTheme::shoppingTheme().colorScheme.onPrimary, .fontWeight = 600});
  _procesarCaption->setAlignment(Qt::AlignCenter);
  auto* busy = new QProgressBar();
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setFixedSize(24, 8);
  _procesarBusy = busy;
  // The caption and the busy bar share the button's row; rebuild() shows one or the other,
  // depending on isProcessing().
  auto* procesarContent = new QWidget();
  auto* procesarRow = new QHBoxLayout(procesarContent);
  procesarRow->setContentsMargins(0, 0, 0, 0);
  procesarRow->addWidget(_procesarCaption, 1);
  procesarRow->addWidget(_procesarBusy, 0, Qt::AlignCenter);
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  auto* procesarButton =
      ui::MyButton::block(theme.colorScheme.primary, procesarContent, [this] { procesar(); }, 4, 0);
  procesarButton->setObjectName(QStringLiteral("cierreProcesar"));
  platform::keepClearOfNotices(procesarButton);
  procesarButton->setAccessibleName(QStringLiteral("Procesar"));
  _procesar = procesarButton;
  actions->addWidget(procesarButton, 1);
  actions->addWidget(textButton(QStringLiteral("Cancelar"), QStringLiteral("cierreCancelar"), [this] { cancelar(); }), 1);
  return _actions;
}

// Runs once per screen, since a second pass would overwrite what the cashier is typing. Zero
// leaves the field blank so that its placeholder shows, while 12.5 becomes "12.50". Setting a
// changed text fires textChanged, so the value also goes back to the controller through
// readAmount().
void CierreScreen::syncLocalFieldsWithController() {
  if (_fieldsSynced || !_controller) return;
  _fieldsSynced = true;
  const std::pair<QLineEdit*, double> fields[] = {{_proveedor, _controller->txtProveedor()},
                                                  {_cajaChica, _controller->txtCajaChica()},
                                                  {_cobros, _controller->vlrCxc()}};
  for (const auto& [field, value] : fields) field->setText(value == 0.0 ? QString() : QString::number(value, 'f', 2));
}

// Runs on every changed signal, also in the middle of a load or a close, so it must give the same
// result when repeated and must not call notify() itself, which would bring it back here without
// end.
void CierreScreen::rebuild() {
  if (!_controller) return;
  const CierreController& c = *_controller;
  // Shown whatever else the screen shows, until a close of the till succeeds.
  const std::vector<UnansweredClose> unanswered = c.unansweredCloses();
  _unanswered->setVisible(!unanswered.empty());
  _unansweredTitle->setText(UnansweredCloses::noticeTitle(unanswered));
  _unansweredText->setText(UnansweredCloses::noticeText(unanswered));
  _unanswered->setAccessibleName(_unansweredTitle->text());
  _unanswered->setAccessibleDescription(_unansweredText->text());
  // An error goes before the loading state: a failed load of the close data notifies while
  // isLoading() is still true, and the error page shows right then. The form's texts stay as they
  // were, hidden behind it.
  if (c.errorMessage() && !c.errorMessage()->isEmpty()) {
    _error->setText(QStringLiteral("Error: ") + *c.errorMessage());
    _pages->setCurrentIndex(kErrorPage);
    _actions->hide();
    return;
  }
  _pages->setCurrentIndex(c.isLoading() ? kLoadingPage : kFormPage);
  _actions->setVisible(!c.isLoading());
  _total->setText(QStringLiteral("Total comprobantes: ") + c.totalCmptes());
  _desde->setText(QStringLiteral("Desde: ") + c.desde());
  _hasta->setText(QStringLiteral("Hasta: ") + c.hasta());
  _periodo->setText(QStringLiteral("Periodo: ") + c.periodo());
  rebuildFormasPago();
  // Set only when different, because setText() moves the cursor to the end and drops the
  // selection. A total from the breakdown reaches the field here. The textChanged it fires ends in
  // setEfectivoText(), which does not notify, so there is no loop.
  if (_efectivo->text() != c.efectivoText()) _efectivo->setText(c.efectivoText());
  // Disabled from the moment the controller takes the close until _finish() clears the flag, so a
  // second click does not start another.
  _procesar->setEnabled(!c.isProcessing());
  _procesarCaption->setVisible(!c.isProcessing());
  _procesarBusy->setVisible(c.isProcessing());
}

// Makes the list anew on each call instead of comparing rows. The old widget leaves the layout
// first and is deleted when control returns to the event loop; on the first call there is none.
void CierreScreen::rebuildFormasPago() {
  if (_formasPago) {
    _formasPagoBox->removeWidget(_formasPago);
    _formasPago->deleteLater();
  }
  const Json& rows = _controller->formasPago();
  if (rows.empty()) {
    _formasPago = ui::MyText::bodyMedium(QStringLiteral("No hay formas de pago registradas."));
  } else {
    QVBoxLayout* list = nullptr;
    _formasPago = card(QStringLiteral("Formas de pago"), list);
    // The controller has put an empty object in place of a row that is not one. Such a row shows
    // as " ()" with "Cantidad: 0  -  Monto: $0".
    for (const Json& row : rows) {
      list->addWidget(ui::MyText::bodyMedium(rowText(row, "descripcion", QString()) + QStringLiteral(" (") +
                                             rowText(row, "codigo", QString()) + QStringLiteral(")")));
      list->addWidget(ui::MyText::bodySmall(QStringLiteral("Cantidad: ") + rowText(row, "cantidad", QStringLiteral("0")) +
                                            QStringLiteral("  -  Monto: $") + rowText(row, "monto", QStringLiteral("0"))));
    }
  }
  _formasPago->setObjectName(QStringLiteral("cierreFormasPago"));
  _formasPagoBox->addWidget(_formasPago);
}

// Needs no error handling: loadAll() does not throw and leaves a failure in errorMessage(), which
// rebuild() shows. Nothing of the screen is used after the wait, so it may be gone by then.
QCoro::Task<void> CierreScreen::reload() {
  if (!_controller) co_return;
  QPointer<CierreController> controller = _controller;
  co_await controller->loadAll();
}

// A total of 35.5 is stored as "35.50". setEfectivoText() is silent, so notify() is needed for
// rebuild() to copy the text into the field.
void CierreScreen::applyBreakdown(double total) {
  if (!_controller) return;
  _controller->setEfectivoText(QString::number(total, 'f', 2));
  _controller->notify();
}

QCoro::Task<void> CierreScreen::openBreakdown() {
  auto* prompter = platform::ServiceLocator::instance().tryFind<platform::Prompter>();
  if (!prompter) co_return;
  QPointer<CierreScreen> self(this);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a width of 480 is passed instead.
  auto asking = DesgloseDialog::ask(*prompter, screen ? screen->availableGeometry().width() : 480);
  const std::optional<double> total = co_await std::move(asking);
  if (!self) co_return;
  // Without a total the cash text stays as it was, but the reload below still runs.
  if (total) applyBreakdown(*total);
  // Back on this screen: the close data are read again.
  co_await reload();
}

// The check of isProcessing() ignores a repeated click quietly; procesarCierre() has its own
// guard, which would answer with a message.
QCoro::Task<void> CierreScreen::procesar() {
  if (!_controller || _controller->isProcessing()) co_return;
  QPointer<CierreScreen> self(this);
  QPointer<CierreController> controller = _controller;
  auto closing = controller->procesarCierre();
  const Json result = co_await std::move(closing);
  // If the screen went during the wait, no message appears, but the controller has still dealt
  // with the close's answer.
  if (!self) co_return;
  const auto message = result.find("message");
  const QString text = message != result.end() && message->is_string() ? QString::fromStdString(message->get<std::string>())
                                                                         : QString();
  if (result.value("ok", false)) {
    // Shown before the screen is popped, as the screen may not outlive the pop. After a failure
    // the screen stays open with the typed amounts, ready for another try.
    showMessage(QString(), text);
    co_await ui::popScreen(this);
  } else {
    showMessage(QStringLiteral("Atención"), text);
  }
}

// Leaving does not call back a close already posted: "Cancelar" stays enabled while one runs, and
// procesarCierre() keeps what it needs to store the answer without the screen.
QCoro::Task<void> CierreScreen::cancelar() { co_await ui::popScreen(this); }

// A blank text shows nothing. With a title, the two are joined, as in "Atención: El cierre ya se
// está procesando."; a successful close passes no title, so its text stands alone.
void CierreScreen::showMessage(const QString& title, const QString& text) {
  if (text.trimmed().isEmpty()) return;
  auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>();
  if (!notices) return;
  platform::Notice notice;
  notice.message = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
  notice.durationMs = 4000;
  notices->show(notice);
}

}  // namespace pos
