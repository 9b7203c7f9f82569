/*
 * Builds the widgets of the settings page and keeps them in step with the public fields of one
 * ConfigController. The constructor creates the whole widget tree once, connects `changed` to
 * `rebuild` and runs a first `rebuild` by hand, so the tree must be complete by then. Typed text
 * goes the other way: the field handlers write it straight into the controller and emit nothing,
 * while buttons and lists call controller methods. A later `changed` makes `rebuild` copy the
 * complete state back into the widgets. The asynchronous start is queued on the event loop and
 * checks after each wait that the page still exists.
 */
#include "till/config_screen.h"

#include "till/config_controller.h"
#include "till/page_style.h"
#include "till/screen_parts.h"

#include "backend/api_service.h"
#include "backend/auth_storage.h"
#include "db/db_instance.h"
#include "platform/icons.h"
#include "platform/log.h"
#include "platform/notices.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/hidden_text.h"
#include "ui/my_card.h"
#include "ui/my_text.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace till {

namespace {

// The values serve both as the insertion index in the stack and as the index `rebuild` selects, so
// the two uses must stay in agreement.
enum Page { kLoadingPage = 0, kContentPage = 1 };

// Runs parallel to kPaperNames: entry i of one belongs to entry i of the other. Adding or
// reordering a size also touches the loop bound 3 in `buildContent` and the fallback index 2 in
// `rebuild`.
const char* const kPaperCodes[] = {"mm58", "mm72", "mm80"};
const char* const kPaperNames[] = {"58 mm (miniPOS, 32 col)", "72 mm (TMU, 40 col)", "80 mm (Estándar, 48 col)"};

// Returns the card and hands its inner layout back through `body`, so the caller fills the card
// after it has been created. The caller still has to add the card to a layout.
ui::MyCard* cardOf(QVBoxLayout*& body) {
  auto* content = new QWidget();
  body = new QVBoxLayout(content);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(8);
  return new ui::MyCard(content, 16, 8);
}

// QLineEdit::setText moves the cursor to the end and clears selection and undo history even when
// the text is the same. Comparing first lets a rebuild run while someone types: after "91" is
// typed in the port field the controller already holds "91", so the field is left alone.
void setTextKeepingCursor(QLineEdit* field, const QString& text) {
  if (field->text() != text) field->setText(text);
}

// Extends a labelled field with a line below it that holds the error on the left and the counter
// on the right. The three reference parameters are outputs; the caller must add `box` to its own
// layout.
QLineEdit* pinField(const QString& label, const QString& objectName, QWidget*& box, ui::MyText*& counter,
                    ui::MyText*& error, const ui::ThemeData& theme) {
  QLineEdit* field = labelledField(label, objectName, box, theme);
  // The limit also cuts text set by code: setText("12345") leaves "1234", and the resulting
  // textChanged writes the shortened value back to the controller. It has to match the "/4" in the
  // counter texts.
  field->setMaxLength(4);
  // This is a hint for on-screen keyboards and filters nothing typed on a physical one, so the
  // controller's rule check must cope with other characters.
  field->setInputMethodHints(Qt::ImhDigitsOnly);
  ui::setTextHidden(field, true);
  // The cast is unchecked: it relies on labelledField giving `box` a QVBoxLayout.
  auto* column = static_cast<QVBoxLayout*>(box->layout());
  auto* below = new QHBoxLayout();
  error = ui::MyText::bodySmall(QString(), {.color = theme.colorScheme.error});
  error->setObjectName(objectName + QStringLiteral("Error"));
  // The stretch of 1 lets the error take the spare width, which keeps the counter at the right
  // edge even while the error is empty.
  below->addWidget(error, 1);
  counter = ui::MyText::bodySmall(QStringLiteral("0/4"), {.muted = true});
  counter->setObjectName(objectName + QStringLiteral("Counter"));
  below->addWidget(counter);
  column->addLayout(below);
  return field;
}

}  // namespace

ConfigScreen::ConfigScreen(QWidget* parent, bool startController)
    : QWidget(parent), _controller(std::make_shared<ConfigController>()) {
  setObjectName(QStringLiteral("configScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  fillPage(this, theme);
  platform::ServiceLocator::instance().put<ConfigController>(_controller, {.owner = this});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* title = ui::MyText::titleMedium(QStringLiteral("Configuración"), 600);
  title->setObjectName(QStringLiteral("configTitle"));
  column->addWidget(tabBar(title, theme));

  _pages = new QStackedWidget(this);
  auto* loading = new QWidget();
  auto* loadingBox = new QVBoxLayout(loading);
  loadingBox->addStretch(1);
  loadingBox->addWidget(busyIndicator(QStringLiteral("configLoading"), 160), 0, Qt::AlignHCenter);
  loadingBox->addStretch(1);
  _pages->insertWidget(kLoadingPage, loading);
  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("configScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  // `buildContent` assigns the widget members that `rebuild` dereferences, so it has to run before
  // the first `rebuild` below.
  scroll->setWidget(buildContent());
  _pages->insertWidget(kContentPage, scroll);
  column->addWidget(_pages, 1);

  connect(_controller.get(), &ConfigController::changed, this, &ConfigScreen::rebuild);
  // Nothing has emitted `changed` yet, so the first fill is done by hand. A new controller has
  // `isLoading` true, which brings up the loading page; with `startController` false it stays
  // there until `changed` is emitted with `isLoading` false.
  rebuild();

  // The controller starts once the page is on its way to the window.
  if (!startController) return;
  QPointer<ConfigScreen> self(this);
  // A zero timer runs on a later pass of the event loop, after the constructor has returned. With
  // `this` as context the call is dropped if the page is destroyed first.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // The lambda captures nothing and takes its data as parameters on purpose: parameters are
    // copied into the coroutine frame, whereas captures would die with the temporary lambda at the
    // first suspension. The shared pointer keeps the controller alive across the waits even if the
    // page goes away, while the page itself is held weakly. The returned task is dropped, which
    // does not stop the coroutine.
    [](QPointer<ConfigScreen> page, std::shared_ptr<ConfigController> controller) -> QCoro::Task<void> {
      std::shared_ptr<db::AppDatabase> database;
      std::shared_ptr<backend::ApiService> api;
      try {
        // Both reads share one try block. If the database read throws, the API read is skipped and
        // `init` receives two null pointers; if only the API read throws, the database is still
        // passed on.
        database = co_await platform::ProviderContainer::root().readAsync(db::appDatabaseProvider);
        api = platform::ProviderContainer::root().read(backend::apiServiceProvider);
      } catch (const std::exception& e) {
        // The page still shows the session's company; saving then says it failed.
        platform::logLine(QStringLiteral("ConfigScreen: ") + QString::fromUtf8(e.what()));
      }
      // The page can be destroyed during any co_await, so it is tested again after each one before
      // more work is started.
      if (!page) co_return;
      auto starting = controller->init(std::move(api), std::move(database));
      co_await std::move(starting);
      if (!page) co_return;
      // Runs after `init` has finished, because the choice of a default printer depends on whether
      // the company has a stored one.
      auto listing = controller->loadAvailablePrinters();
      co_await std::move(listing);
    }(self, self->_controller);
  });
}

ConfigScreen::~ConfigScreen() = default;

// Creates the blocks from top to bottom and stores in members the widgets that `rebuild` updates
// later. Labels and fields start empty here, since their values come from `rebuild`. The returned
// widget has no parent; the scroll area takes ownership of it.
QWidget* ConfigScreen::buildContent() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("configContent"));
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(10);
  // Output slot shared by the labelled fields below: each call overwrites it, so the box must be
  // added to a layout before the next field is created.
  QWidget* box = nullptr;

  // Account: the company of the session and "Cambiar".
  column->addWidget(blockCaption(QStringLiteral("CUENTA")));
  {
    QVBoxLayout* body = nullptr;
    ui::MyCard* card = cardOf(body);
    auto* row = new QHBoxLayout();
    auto* icon = new QLabel();
    icon->setPixmap(platform::Icons::pixmap(platform::Icons::Company, 28, theme.colorScheme.primary));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(ui::MyText::labelMedium(QStringLiteral("Empresa por defecto"), 500, {.muted = true}));
    _companyName = ui::MyText::titleSmall(QString(), 600, {.maxLines = 1, .overflow = ui::TextOverflow::ellipsis});
    _companyName->setObjectName(QStringLiteral("configCompanyName"));
    texts->addWidget(_companyName);
    _companyRuc = ui::MyText::bodySmall(QString(), {.color = QColor(Qt::gray)});
    _companyRuc->setObjectName(QStringLiteral("configCompanyRuc"));
    texts->addWidget(_companyRuc);
    row->addLayout(texts, 1);
    // Button callbacks hold the page weakly, because an action such as the company switch or the
    // logout ends by leaving this page. The tasks they start are not awaited here; they run on
    // after the callback returns.
    QPointer<ConfigScreen> self(this);
    auto* change = filledButton(
        QStringLiteral("Cambiar"), QStringLiteral("configChangeCompany"),
        [self] {
          if (self) self->_controller->showEmpresaSelector();
        },
        theme.colorScheme.primary, theme);
    row->addWidget(change, 0, Qt::AlignVCenter);
    body->addLayout(row);
    column->addWidget(card);
  }

  // The company's data, read only.
  column->addWidget(blockCaption(QStringLiteral("DATOS DE LA EMPRESA (solo lectura)")));
  {
    QVBoxLayout* body = nullptr;
    ui::MyCard* card = cardOf(body);
    // Creates the field, adds its box to the card and returns the field. Read only stops the
    // user's edits but not setText, so `rebuild` can still fill it.
    const auto readOnly = [&](const QString& label, const QString& name) {
      QLineEdit* field = labelledField(label, name, box, theme);
      field->setReadOnly(true);
      body->addWidget(box);
      return field;
    };
    _nombre = readOnly(QStringLiteral("Nombre"), QStringLiteral("configNombre"));
    _ruc = readOnly(QStringLiteral("RUC / ID"), QStringLiteral("configRuc"));
    _direccion = readOnly(QStringLiteral("Dirección"), QStringLiteral("configDireccion"));
    _ciudad = readOnly(QStringLiteral("Ciudad"), QStringLiteral("configCiudad"));
    column->addWidget(card);
  }

  // The receipt printer.
  column->addWidget(blockCaption(QStringLiteral("IMPRESORA (RED / USB)")));
  column->addWidget(ui::MyText::bodySmall(QStringLiteral("Configuracion disponible para Android y Windows."),
                                          {.color = QColor(Qt::gray)}));
  {
    QVBoxLayout* body = nullptr;
    ui::MyCard* card = cardOf(body);
    body->addWidget(ui::MyText::labelMedium(QStringLiteral("Impresora instalada o manual"), 600));
    body->addWidget(ui::MyText::bodySmall(QStringLiteral("Elige una impresora real o configura una manualmente."),
                                          {.muted = true}));
    auto* row = new QHBoxLayout();
    _printers = new QComboBox();
    _printers->setObjectName(QStringLiteral("configPrinterList"));
    _printers->setAccessibleName(QStringLiteral("Impresora instalada o manual"));
    _printers->setMinimumHeight(36);
    row->addWidget(_printers, 1);
    _refresh = new QToolButton();
    _refresh->setObjectName(QStringLiteral("configRefreshPrinters"));
    _refresh->setToolTip(QStringLiteral("Actualizar impresoras"));
    _refresh->setAccessibleName(QStringLiteral("Actualizar impresoras"));
    _refresh->setAutoRaise(true);
    _refresh->setIcon(platform::Icons::icon(platform::Icons::Refresh, 20, theme.colorScheme.primary));
    row->addWidget(_refresh);
    _printersLoading = busyIndicator(QStringLiteral("configPrintersLoading"), 32);
    row->addWidget(_printersLoading);
    body->addLayout(row);
    _noPrinters = ui::MyText::bodySmall(QStringLiteral("No se encontraron impresoras disponibles en Windows."),
                                        {.color = theme.colorScheme.error});
    _noPrinters->setObjectName(QStringLiteral("configNoPrinters"));
    body->addWidget(_noPrinters);

    _alias = labelledField(QStringLiteral("Nombre / alias de la impresora"), QStringLiteral("configAlias"), box, theme);
    body->addWidget(box);
    _destination = labelledField(QStringLiteral("Destino (tcp://ip:puerto, usb://0xVVVV:0xPPPP, usb:, bt://MAC, MAC)"),
                                 QStringLiteral("configDestination"), box, theme);
    body->addWidget(box);
    _port = labelledField(QStringLiteral("Puerto (solo red, por defecto 9100)"), QStringLiteral("configPort"), box,
                          theme);
    _port->setInputMethodHints(Qt::ImhDigitsOnly);
    body->addWidget(box);

    body->addWidget(ui::MyText::labelMedium(QStringLiteral("Tamaño de papel"), 500, {.muted = true}));
    _paper = new QComboBox();
    _paper->setObjectName(QStringLiteral("configPaper"));
    _paper->setAccessibleName(QStringLiteral("Tamaño de papel"));
    _paper->setMinimumHeight(36);
    // The code travels as item data: `rebuild` finds the entry by it and the selection handler
    // passes it on, so the visible name can change freely.
    for (int i = 0; i < 3; ++i) _paper->addItem(QString::fromUtf8(kPaperNames[i]), QString::fromLatin1(kPaperCodes[i]));
    body->addWidget(_paper);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    QPointer<ConfigScreen> self(this);
    // The button content holds both the caption and the busy indicator; `rebuild` shows one of
    // them depending on `isSaving`.
    auto* saveContent = new QWidget();
    auto* saveRow = new QHBoxLayout(saveContent);
    saveRow->setContentsMargins(0, 0, 0, 0);
    _saveText = ui::MyText::labelLarge(QStringLiteral("Guardar parámetros"),
                                       {.color = theme.colorScheme.onPrimary, .fontWeight = 600});
    saveRow->addWidget(_saveText, 1, Qt::AlignCenter);
    _saving = busyIndicator(QStringLiteral("configSaving"), 32);
    saveRow->addWidget(_saving, 0, Qt::AlignCenter);
    auto* save = ui::MyButton::block(
        theme.colorScheme.primary, saveContent,
        [self] {
          if (self) self->_controller->savePrinterParams();
        },
        6, 0, QMargins(16, 10, 16, 10));
    save->setObjectName(QStringLiteral("configSavePrinter"));
    platform::keepClearOfNotices(save);
    save->setAccessibleName(QStringLiteral("Guardar parámetros"));
    _save = save;
    buttons->addWidget(save, 1);
    auto* testContent = new QWidget();
    auto* testRow = new QHBoxLayout(testContent);
    testRow->setContentsMargins(0, 0, 0, 0);
    auto* testIcon = new QLabel();
    testIcon->setPixmap(platform::Icons::pixmap(platform::Icons::Printer, 18, theme.colorScheme.onSecondary));
    testRow->addWidget(testIcon);
    testRow->addWidget(ui::MyText::labelLarge(QStringLiteral("Test Printer"),
                                              {.color = theme.colorScheme.onSecondary, .fontWeight = 600}));
    auto* test = new ui::MyButton(
        theme.colorScheme.secondary, testContent,
        [self] {
          if (self) self->_controller->testPrinter();
        },
        QMargins(16, 10, 16, 10), 6, 0);
    test->setObjectName(QStringLiteral("configTestPrinter"));
    test->setAccessibleName(QStringLiteral("Test Printer"));
    buttons->addWidget(test);
    body->addLayout(buttons);
    column->addWidget(card);

    // `activated` fires for a choice made by the user and not for setCurrentIndex, so the
    // selection restored by `rebuild` does not call back into the controller.
    connect(_printers, &QComboBox::activated, this, [this](int index) {
      const QString value = _printers->itemData(index).toString();
      if (value == QLatin1String(ConfigController::kManual)) {
        _controller->selectManualPrinter();
      } else {
        _controller->selectSystemPrinter(value);
      }
    });
    connect(_refresh, &QToolButton::clicked, this, [self] {
      if (self) self->_controller->loadAvailablePrinters();
    });
    // Again `activated`, so the 80 mm entry that `rebuild` shows for an unknown paper is not
    // written to the controller unless the user picks it.
    connect(_paper, &QComboBox::activated, this,
            [this](int index) { _controller->selectPaper(_paper->itemData(index).toString()); });
    // textChanged, not textEdited: text set through the accessibility interface counts as typed.
    connect(_alias, &QLineEdit::textChanged, this, [this](const QString& text) { _controller->alias = text; });
    // The text handlers store the value without emitting `changed`. When `rebuild` sets a field,
    // its handler merely writes the same text back, so no loop arises.
    connect(_destination, &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->destination = text; });
    connect(_port, &QLineEdit::textChanged, this, [this](const QString& text) { _controller->port = text; });
  }

  // The cashier's offline PIN.
  column->addWidget(blockCaption(QStringLiteral("PIN DEL USUARIO")));
  {
    QVBoxLayout* body = nullptr;
    ui::MyCard* card = cardOf(body);
    _pin = pinField(QStringLiteral("PIN"), QStringLiteral("configPin"), box, _pinCounter, _pinError, theme);
    // Adding an action to a line edit makes Qt create a tool button inside the field. Icon and
    // text are empty here because `rebuild` sets them according to `obscurePin`.
    _eye = _pin->addAction(QIcon(), QLineEdit::TrailingPosition);
    // The embedded button is reachable only through the action's associated objects, which also
    // include the line edit itself; the cast picks out the button.
    for (QObject* object : _eye->associatedObjects()) {
      if (auto* button = qobject_cast<QToolButton*>(object)) button->setObjectName(QStringLiteral("configPinEye"));
    }
    body->addWidget(box);
    _pinConfirm = pinField(QStringLiteral("Confirmar PIN"), QStringLiteral("configPinConfirm"), box,
                           _pinConfirmCounter, _pinConfirmError, theme);
    body->addWidget(box);
    QPointer<ConfigScreen> self(this);
    body->addWidget(filledButton(
        QStringLiteral("Actualizar PIN"), QStringLiteral("configUpdatePin"),
        [self] {
          if (self) self->_controller->updateUserPin();
        },
        theme.colorScheme.primary, theme));
    column->addWidget(card);

    // Updates the counter at once, so typing "12" shows "2/4". The error lines are worked out in
    // `rebuild` and therefore follow at the next `changed`.
    connect(_pin, &QLineEdit::textChanged, this, [this](const QString& text) {
      _controller->pin = text;
      _pinCounter = retext(_pinCounter, QStringLiteral("%1/4").arg(text.size()));
    });
    connect(_pinConfirm, &QLineEdit::textChanged, this, [this](const QString& text) {
      _controller->pinConfirm = text;
      _pinConfirmCounter = retext(_pinConfirmCounter, QStringLiteral("%1/4").arg(text.size()));
    });
    // The flag lives in the controller, so the page emits the controller's signal itself;
    // `rebuild` then switches both PIN fields and the eye button together.
    connect(_eye, &QAction::triggered, this, [this] {
      _controller->obscurePin = !_controller->obscurePin;
      emit _controller->changed();
    });
  }

  // Logout.
  {
    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("configLogoutBar"));
    QColor tint = theme.colorScheme.error;
    // Alpha 28 of 255 is about 11 percent, which leaves a faint wash of the error colour. The
    // palette colour is painted only because autoFillBackground is on.
    tint.setAlpha(28);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, tint);
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    QPointer<ConfigScreen> self(this);
    row->addWidget(filledButton(
        QStringLiteral("Log Out"), QStringLiteral("configLogout"),
        [self] {
          if (self) self->_controller->logout();
        },
        theme.colorScheme.error, theme));
    column->addSpacing(8);
    column->addWidget(bar);
  }
  // Takes up the spare height when the window is taller than the content, so the blocks stay
  // together at the top.
  column->addStretch(1);
  return content;
}

// Copies the complete controller state into the widgets, whatever changed, so it can run at any
// time once the tree exists and repeated runs give the same result. A new controller field shown
// on the page needs its line here.
void ConfigScreen::rebuild() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  const ConfigController& c = *_controller;
  _pages->setCurrentIndex(c.isLoading ? kLoadingPage : kContentPage);

  // With no stored user data an empty object stands in, so the lookups below find nothing and
  // yield empty texts.
  const backend::Json session = backend::AuthStorage::getUserData().value_or(backend::Json::object());
  const auto sessionText = [&session](const char* key) {
    const auto it = session.find(key);
    // A missing key and a value that is not a string, such as a number or null, both give an empty
    // text; calling get on the wrong type would throw.
    return it != session.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
  };
  // The controller's company wins; the session texts fill in while none is set. The pointer
  // returned by `retext` is stored back because later calls must use that label.
  _companyName = retext(_companyName, c.empresaActual ? c.empresaActual->nombre : sessionText("ciarazonsocial"));
  _companyRuc = retext(_companyRuc, c.empresaActual ? c.empresaActual->ruc : sessionText("ciaruc"));
  setTextKeepingCursor(_nombre, c.nombreEmpresa);
  setTextKeepingCursor(_ruc, c.rucEmpresa);
  setTextKeepingCursor(_direccion, c.direccionEmpresa);
  setTextKeepingCursor(_ciudad, c.ciudadEmpresa);

  // Clearing and refilling the list moves its current index several times; blocking the signals
  // keeps these intermediate steps from being announced.
  _printers->blockSignals(true);
  _printers->clear();
  _printers->addItem(QStringLiteral("Manual / IP personalizada"), QString::fromLatin1(ConfigController::kManual));
  const QIcon printerIcon = platform::Icons::icon(platform::Icons::Printer, 18, theme.colorScheme.onSurfaceVariant);
  for (const QString& name : c.availablePrinters) _printers->addItem(printerIcon, name, name);
  // findData gives -1 when the selected printer is not in the list, for instance before the
  // installed printers have been loaded. The list then shows the manual entry at index 0, while
  // `selectedPrinter` keeps its value.
  const int selected = _printers->findData(c.selectedPrinter);
  _printers->setCurrentIndex(selected < 0 ? 0 : selected);
  _printers->blockSignals(false);
  _refresh->setVisible(!c.isLoadingPrinters);
  _printersLoading->setVisible(c.isLoadingPrinters);
  // The message waits until no listing is running, since an empty list says nothing before the
  // result is in.
  _noPrinters->setVisible(c.availablePrinters.isEmpty() && !c.isLoadingPrinters);
  setTextKeepingCursor(_alias, c.alias);
  setTextKeepingCursor(_destination, c.destination);
  setTextKeepingCursor(_port, c.port);
  // An unknown stored paper shows as 80 mm without changing the text.
  const int paper = _paper->findData(c.paper.trimmed());
  // Index 2 is "mm80". With surrounding blanks trimmed, " mm58 " finds index 0, while "mm99" gives
  // -1 and falls back to 2.
  _paper->setCurrentIndex(paper < 0 ? 2 : paper);

  // Disabling the button during a save keeps a second click from starting another one.
  _save->setEnabled(!c.isSaving);
  _saveText->setVisible(!c.isSaving);
  _saving->setVisible(c.isSaving);

  setTextKeepingCursor(_pin, c.pin);
  setTextKeepingCursor(_pinConfirm, c.pinConfirm);
  // One flag governs both fields, so they are hidden or readable together.
  ui::setTextHidden(_pin, c.obscurePin);
  ui::setTextHidden(_pinConfirm, c.obscurePin);
  // The name tells what a click will do, not the present state: while the PIN is hidden it reads
  // "Mostrar PIN".
  const QString eyeName = c.obscurePin ? QStringLiteral("Mostrar PIN") : QStringLiteral("Ocultar PIN");
  _eye->setIcon(platform::Icons::icon(c.obscurePin ? platform::Icons::Eye : platform::Icons::EyeOff, 20,
                                      theme.colorScheme.onSurfaceVariant));
  _eye->setText(eyeName);
  _eye->setToolTip(eyeName);
  // The accessible name belongs to the embedded button, a widget of its own, so it is set there in
  // addition to the action's text.
  for (QObject* object : _eye->associatedObjects()) {
    if (auto* button = qobject_cast<QToolButton*>(object)) button->setAccessibleName(eyeName);
  }
  // Set here as well as in the text handlers, because a field whose text already matches emits no
  // textChanged.
  _pinCounter = retext(_pinCounter, QStringLiteral("%1/4").arg(c.pin.size()));
  _pinConfirmCounter = retext(_pinConfirmCounter, QStringLiteral("%1/4").arg(c.pinConfirm.size()));
  // Both rules are checked against the controller's values after the fields were set, so a text
  // cut to four characters is judged in its shortened form. No broken rule gives an empty text,
  // which clears an earlier message.
  const std::optional<QString> pinError = ConfigController::pinError(c.pin);
  const std::optional<QString> confirmError = ConfigController::pinConfirmError(c.pin, c.pinConfirm);
  _pinError = retext(_pinError, pinError.value_or(QString()));
  _pinConfirmError = retext(_pinConfirmError, confirmError.value_or(QString()));
}

}  // namespace till
