/*
 * Builds the checkout screen once and redraws its changing parts from state. The constructor
 * registers the controller, creates the CheckoutState and lays out three sliding pages for
 * customer, payment and completed sale. Input goes to the state or the controller, and their
 * changed signals run rebuild, which replaces the tabs, the customer list and the payment list but
 * leaves the input fields standing. A page move is a round trip: pageRequested starts the slide,
 * and arrived tells the controller which page is now shown. The form and the payment dialog are
 * coroutines that outlast the click, so they check that the screen still exists after waiting.
 */
#include "pos/checkout/check_out_screen.h"

#include "platform/icons.h"
#include "platform/log.h"
#include "platform/notices.h"
#include "platform/prompter.h"
#include "platform/service_locator.h"
#include "pos/cart_controller.h"
#include "pos/checkout/check_out_controller.h"
#include "pos/checkout/checkout_state.h"
#include "pos/detached_task.h"
#include "pos/money.h"
#include "pos/pos_notices.h"
#include "pos/screen_parts.h"
#include "pos/typed_amount.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"
#include "ui/pop_screen.h"
#include "ui/sliding_pages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pos {

namespace {

const ui::ThemeData& theme() { return ui::AppTheme::shoppingTheme(); }

// The button has no parent yet; the layout it is added to gives it one, and with it an owner. Only
// the filled style has a look of its own for the disabled state.
QPushButton* button(const QString& name, const QString& text, bool filled) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  b->setAccessibleName(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(44);
  const auto& c = theme().colorScheme;
  b->setStyleSheet(filled ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                                           "padding: 8px 16px; font-weight: 600; } QPushButton:disabled { background: %3; }")
                                .arg(c.primary.name(), c.onPrimary.name(), c.outlineVariant.name())
                          : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; "
                                           "border-radius: 8px; padding: 8px 16px; font-weight: 600; }")
                                .arg(c.primary.name()));
  return b;
}

// The label serves as placeholder and accessible name, so the field stays named for assistive
// tools once typed text hides the placeholder.
QLineEdit* field(const QString& name, const QString& label) {
  auto* f = new QLineEdit;
  f->setObjectName(name);
  f->setAccessibleName(label);
  f->setPlaceholderText(label);
  f->setMinimumHeight(40);
  return f;
}

// A scroll area that shows the screen's background through it.
QScrollArea* scrollArea() {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  return scroll;
}

// Two decimals without a currency sign, which callers add where they want it: 12.5 gives "12.50".
// The bare form also fills the amount fields.
QString money(double value) { return Money::toStringAsFixed(value, 2); }

QString text(const QVariantMap& map, const char* key) { return ShippingAddress::text(map, key); }

}  // namespace

CheckOutScreen::CheckOutScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CheckOutScreen"));
  paintScreenBackground(this);
  const auto& colors = theme().colorScheme;

  auto& locator = platform::ServiceLocator::instance();
  _controller = std::make_shared<CheckOutController>();
  // Both registrations, by type and by tag, are cleared before the new ones are put, so a lookup
  // by either finds this screen's controller and not an earlier one. The two entries share one
  // object.
  locator.remove<CheckOutController>({}, true);
  locator.remove<CheckOutController>(QString::fromLatin1(CheckOutController::kTag), true);
  locator.put<CheckOutController>(_controller, {.owner = this});
  locator.put<CheckOutController>(_controller, {.tag = QString::fromLatin1(CheckOutController::kTag), .owner = this});
  // Runs before the state is built on the controller and before the first rebuild, so both find
  // the cards, the chosen card and the tabs in place.
  _controller->onInit();
  CartController& cart = CartController::instance();
  _state = new CheckoutState(cart, *_controller, this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QWidget;
  auto* barLayout = new QHBoxLayout(bar);
  auto* back = new QToolButton;
  back->setObjectName(QStringLiteral("checkoutBack"));
  back->setAccessibleName(QStringLiteral("Atrás"));
  back->setIcon(platform::Icons::icon(platform::Icons::ArrowBack, 22, colors.onSurface));
  back->setAutoRaise(true);
  connect(back, &QToolButton::clicked, this, [this] {
    // The screen is passed as a parameter and not captured: a parameter is copied into the
    // coroutine's frame, while a capture lives in the lambda object, which is gone once this
    // statement ends.
    runDetached([](QWidget* self) -> QCoro::Task<void> { co_await ui::popScreen(self); }(this),
                QStringLiteral("CheckOutScreen back error: "));
  });
  _back = back;
  barLayout->addWidget(back);
  auto* title = ui::MyText::titleMedium(QStringLiteral("Finalizar venta"), 700);
  title->setAlignment(Qt::AlignCenter);
  barLayout->addWidget(title, 1);
  // Balances the arrow's width on the right, so the title is centred in the bar and not just in
  // the space beside the arrow.
  barLayout->addSpacing(back->sizeHint().width());
  outer->addWidget(bar);

  _tabsHolder = new QVBoxLayout;
  _tabsHolder->setContentsMargins(16, 0, 16, 0);
  outer->addLayout(_tabsHolder);

  // The page view slides over 600 ms with the "ease" curve and reports the
  // page when it has arrived.
  _pages = new ui::SlidingPages(600, ui::SlidingPages::ease());
  _pages->setObjectName(QStringLiteral("checkoutPages"));
  // The order of these calls sets the page indexes: 0 customer, 1 payment, 2 confirmation, which
  // must agree with the controller's tabs and kConfirmationPage. The calls also create the fields
  // and layouts that rebuild uses, so they come before the signals are connected.
  _pages->addWidget(shippingInfo());
  _pages->addWidget(paymentInfo());
  _pages->addWidget(placedInfo());
  outer->addWidget(_pages, 1);

  connect(_controller.get(), &CheckOutController::pageRequested, _pages, &ui::SlidingPages::slideTo);
  // The index is passed on without fromUser, so the controller takes it as an arrival and sets its
  // current page instead of asking for another slide.
  connect(_pages, &ui::SlidingPages::arrived, this, [this](int index) { _controller->onPageChanged(index); });
  connect(_controller.get(), &CheckOutController::changed, this, &CheckOutScreen::rebuild);
  connect(_state, &CheckoutState::changed, this, &CheckOutScreen::rebuild);
  connect(_state, &CheckoutState::cashCleared, this, [this] {
    // With signals blocked the field's textChanged handler does not run, so _cashText is emptied
    // by hand below. Left as it was, it would put the old amount back at the next refused input.
    const QSignalBlocker quiet(_cashField);  // already cleared in the state
    _cashField->clear();
    _cashText.clear();
    _changeField->clear();
  });

  // A failure while loading the payment forms or the cart total is logged and goes no further, so
  // the screen still opens and draws what the state holds. If the first call throws, the second is
  // skipped.
  try {
    _state->cargarFormasPago();
    _state->cargarTotalCarrito();
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("CheckOutScreen.initState error: ") + QString::fromUtf8(e.what()));
  }
  rebuild();
}

CheckOutScreen::~CheckOutScreen() = default;

// Refuses to leave while a payment is being processed; rebuild hides the back arrow under the same
// condition.
QCoro::Task<bool> CheckOutScreen::mayPop() { co_return !_state->processing(); }

// Brings the whole screen in line with the state and the controller. The tabs and the two body
// contents are retired and built anew, so no pointer to a widget inside them may be kept across a
// call. The cash field, the change field and the search field live outside those parts and keep
// their text, focus and cursor.
void CheckOutScreen::rebuild() {
  // From the commit on, the payment page only shows what was paid.
  const bool open = !_state->processing();
  _back->setVisible(open);
  _cashField->setEnabled(open);
  _addPago->setEnabled(open);
  retireContent(_tabsHolder, _tabs);
  _tabs = buildTabs();
  _tabsHolder->addWidget(_tabs);

  // First page: search results or the cards.
  retireContent(_customerBody, _customerContent);
  _customerContent = new QWidget;
  auto* c = new QVBoxLayout(_customerContent);
  c->setContentsMargins(0, 0, 0, 0);
  const auto& colors = theme().colorScheme;
  if (_state->searching()) {
    auto* busy = new QProgressBar;
    // A range from 0 to 0 makes Qt show a moving busy bar instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(120);
    c->addWidget(busy, 0, Qt::AlignCenter);
  }
  const auto& selected = _controller->selectedAddress();
  // Results take the place of the cards for as long as there are any; with none, the cards show,
  // also while a search is still running.
  if (!_state->searchResults().empty()) {
    int i = 0;
    for (const QVariantMap& row : _state->searchResults()) {
      // A search row is a plain map, so it is matched with the chosen card by name, address and
      // email; the card holds the email as its secondLine.
      const bool marked = selected && selected->legalName == text(row, "nombreRazonsocial") &&
                          selected->address == text(row, "direccion") && selected->secondLine == text(row, "email");
      auto* b = button(QStringLiteral("customerResult_%1").arg(i),
                       text(row, "nombreRazonsocial") + QStringLiteral("\n") + text(row, "idt"), false);
      b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 12px; border: none; background: %1; }")
                           .arg(marked ? colors.primaryContainer.name() : QStringLiteral("transparent")));
      // The row is named by its position, so a button fits only the result list it was built from.
      connect(b, &QPushButton::clicked, this, [this, i] {
        // The box is cleared with its signals blocked, or the empty text would reach
        // onSearchClienteChanged as a new search just before the row is picked.
        _search->blockSignals(true);
        _search->clear();
        _search->blockSignals(false);
        _state->pickSearchRow(i);
      });
      c->addWidget(b);
      ++i;
    }
  } else {
    int i = 0;
    for (const ShippingAddress& a : _controller->addresses()) {
      const bool chosen = selected && selected->sameCardAs(a);
      auto* card = new QPushButton;
      card->setObjectName(QStringLiteral("customerCard_%1").arg(i));
      card->setAccessibleName(a.legalName);
      card->setCursor(Qt::PointingHandCursor);
      card->setStyleSheet(QStringLiteral("QPushButton#customerCard_%1 { text-align: left; border: %2px solid %3; "
                                         "border-radius: 10px; background: %4; }")
                              .arg(i)
                              .arg(chosen ? 2 : 1)
                              .arg(chosen ? colors.primary.name() : colors.outlineVariant.name(),
                                   chosen ? colors.primaryContainer.name() : colors.surface.name()));
      auto* l = new QVBoxLayout(card);
      l->setContentsMargins(14, 10, 14, 10);
      auto* first = new QHBoxLayout;
      auto* icon = new QLabel;
      icon->setPixmap(platform::Icons::pixmap(
          a.icon == ShippingAddress::Icon::finalConsumer ? platform::Icons::User : platform::Icons::AccountBox, 20,
          colors.primary));
      first->addWidget(icon);
      first->addWidget(ui::MyText::bodyLarge(a.tradeName, {.fontWeight = 700}), 1);
      first->addWidget(ui::MyText::labelSmall(QStringLiteral("Seleccionado"), colors.primary));
      if (chosen) {
        auto* check = new QLabel;
        check->setPixmap(platform::Icons::pixmap(platform::Icons::CheckCircle, 20, colors.primary));
        first->addWidget(check);
      }
      l->addLayout(first);
      l->addWidget(ui::MyText::bodyMedium(a.legalName));
      l->addWidget(ui::MyText::bodyMedium(a.firstLine));
      l->addWidget(ui::MyText::bodySmall(a.address));
      l->addWidget(ui::MyText::bodySmall(a.secondLine));
      l->addWidget(ui::MyText::bodyMedium(QStringLiteral("Cupo: $") + money(a.creditLimit) +
                                          QStringLiteral("    Saldo: $") + money(a.creditAvailable)));
      // The labels cover most of the card and would take the mouse themselves; made transparent to
      // it, they let a click anywhere reach the button. This runs after the last label is added,
      // since findChildren sees only the widgets present at that moment.
      for (QWidget* w : card->findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
      // A QPushButton works out its size from its own text and icon and ignores a layout set on
      // it, so without this minimum the card's lines would be squeezed.
      card->setMinimumHeight(l->sizeHint().height());
      connect(card, &QPushButton::clicked, this, [this, i] { _state->pickCard(i); });
      c->addWidget(card);
      ++i;
    }
  }
  c->addStretch();
  _customerBody->addWidget(_customerContent);

  // Second page: entries, message and the pay button.
  retireContent(_paymentBody, _paymentContent);
  _paymentContent = new QWidget;
  auto* p = new QVBoxLayout(_paymentContent);
  p->setContentsMargins(0, 0, 0, 0);
  if (!_state->pagos().empty()) {
    p->addWidget(ui::MyText::bodyMedium(QStringLiteral("Pagos agregados:"), {.fontWeight = 600}));
    int i = 0;
    for (const PaymentEntry& e : _state->pagos()) {
      auto* line = new QPushButton;
      line->setObjectName(QStringLiteral("pagoLine_%1").arg(i));
      line->setAccessibleName(e.descripcion);
      line->setMinimumHeight(52);
      line->setStyleSheet(QStringLiteral("QPushButton#pagoLine_%1 { border: none; border-bottom: 1px solid %2; background: %3; }")
                              .arg(i)
                              .arg(colors.outlineVariant.name(),
                                   _state->selectedPago() == i ? colors.primaryContainer.name() : QStringLiteral("transparent")));
      auto* l = new QHBoxLayout(line);
      auto* icon = new QLabel;
      icon->setPixmap(platform::Icons::pixmap(platform::Icons::PaymentCard, 20, colors.primary));
      icon->setAttribute(Qt::WA_TransparentForMouseEvents);
      l->addWidget(icon);
      auto* texts = new QVBoxLayout;
      texts->addWidget(ui::MyText::bodyLarge(e.descripcion));
      texts->addWidget(ui::MyText::bodySmall(QStringLiteral("Código: ") + e.codigo));
      l->addLayout(texts, 1);
      l->addWidget(ui::MyText::bodyLarge(QStringLiteral("$") + money(e.valor), {.fontWeight = 700}));
      // Must stay ahead of the creation of the delete button: it makes the children present so far
      // transparent to the mouse, and the delete button has to keep its own clicks. A click on the
      // bin then removes the entry, and one elsewhere on the line selects it.
      for (QWidget* w : line->findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
      // At least 52 pixels, more when the two text lines need it; the button's own size hint does
      // not count its layout.
      line->setMinimumHeight(std::max(52, l->sizeHint().height()));
      auto* remove = new QToolButton;
      remove->setObjectName(QStringLiteral("pagoDelete_%1").arg(i));
      remove->setAccessibleName(QStringLiteral("Eliminar"));
      remove->setAutoRaise(true);
      remove->setIcon(platform::Icons::icon(platform::Icons::Delete, 20, QColor(Qt::red)));
      l->addWidget(remove);
      // Entries are addressed by position in pagos(). Deleting the first of three moves the other
      // two up by one, so the lines must be rebuilt before such an index is used again.
      connect(remove, &QToolButton::clicked, this, [this, i] { _state->eliminarPago(i); });
      connect(line, &QPushButton::clicked, this, [this, i] { _state->selectPago(i); });
      line->setEnabled(open);
      remove->setEnabled(open);
      p->addWidget(line);
      ++i;
    }
  }
  // The message explains what check() found and shows only when there is one; whether the sale can
  // be paid is asked separately through canPay().
  const PaymentCheck check = _state->check();
  if (!check.message.isEmpty()) {
    auto* message = ui::MyText::bodyMedium(check.message);
    message->setObjectName(QStringLiteral("pagoMessage"));
    message->setStyleSheet(QStringLiteral("color: %1;").arg(colors.error.name()));
    p->addWidget(message);
  }
  p->addStretch();
  // Created without text because two labels in its layout draw the caption at the left and the
  // total at the right. The accessible name is therefore set further down, with the amount in it.
  auto* pay = button(QStringLiteral("checkoutPay"), QString(), true);
  platform::keepClearOfNotices(pay);
  auto* payLayout = new QHBoxLayout(pay);
  payLayout->setContentsMargins(16, 8, 16, 8);
  auto* payLabel = ui::MyText::bodyLarge(QStringLiteral("Total a pagar"), {.fontWeight = 600});
  auto* payTotal = ui::MyText::bodyLarge(QStringLiteral("$ ") + money(_state->total()), {.fontWeight = 700});
  for (auto* t : {payLabel, payTotal}) {
    t->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onPrimary.name()));
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  payLayout->addWidget(payLabel);
  payLayout->addStretch();
  payLayout->addWidget(payTotal);
  pay->setMinimumHeight(56);
  pay->setAccessibleName(QStringLiteral("Total a pagar $ ") + money(_state->total()));
  pay->setEnabled(_state->canPay());
  connect(pay, &QPushButton::clicked, this, &CheckOutScreen::pagar);
  p->addWidget(pay);
  _paymentBody->addWidget(_paymentContent);

  // The field is left blank unless there is change to give back, so a zero or negative value never
  // shows as an amount.
  _changeField->setText(_state->change() > 0 ? money(_state->change()) : QString());
}

// Returns a new row for the controller's present state. On the first page before a commit, tab 0
// is filled as current, tab 1 can be tapped and tab 2 is greyed and disabled, as canShowPage(2) is
// false until the sale is committed.
QWidget* CheckOutScreen::buildTabs() {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 4, 0, 4);
  const auto& colors = theme().colorScheme;
  int i = 0;
  for (const CheckOutController::Tab& tab : _controller->tabs()) {
    const bool current = i == _controller->currentPage();
    const bool reachable = _controller->canShowPage(i);
    const QColor ink = current ? colors.onPrimary : reachable ? colors.onSurface : theme().disabledColor;
    auto* cell = new QToolButton;
    cell->setObjectName(QStringLiteral("checkoutTab_%1").arg(i));
    cell->setAccessibleName(tab.name);
    cell->setText(tab.name);
    cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A tab that is reachable but not current gets its icon in the primary colour, apart from its
    // text; in the other two cases icon and text share one colour.
    cell->setIcon(platform::Icons::icon(tab.icon, 22, current || !reachable ? ink : colors.primary));
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cell->setStyleSheet(QStringLiteral("QToolButton { border-radius: 8px; padding: 6px; background: %1; color: %2; }")
                            .arg(current ? colors.primary.name() : QStringLiteral("transparent"), ink.name()));
    cell->setEnabled(reachable);
    // Only asks for the page. The highlight moves when the slide has arrived and changed runs
    // rebuild.
    connect(cell, &QToolButton::clicked, this, [this, i] { _controller->onPageChanged(i, true); });
    // Stretch 4 against 3 widens the current tab: of three tabs sharing 1000 pixels it takes about
    // 400 and the others about 300 each.
    l->addWidget(cell, current ? 4 : 3);
    ++i;
  }
  return row;
}

// Builds the fixed frame of the customer page. _customerBody stays empty here and is filled by
// rebuild, so the search field above it and the buttons below it survive each redraw.
QWidget* CheckOutScreen::shippingInfo() {
  auto* scroll = scrollArea();
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(16, 12, 16, 16);
  l->addWidget(ui::MyText::titleMedium(QStringLiteral("Selección del cliente"), 700));
  _search = field(QStringLiteral("customerSearch"), QStringLiteral("Buscar por nombre o NUI"));
  _search->addAction(platform::Icons::icon(platform::Icons::Search, 18, theme().colorScheme.onSurface),
                     QLineEdit::LeadingPosition);
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& t) { _state->onSearchClienteChanged(t); });
  l->addWidget(_search);
  _customerBody = new QVBoxLayout;
  l->addLayout(_customerBody, 1);
  auto* buttons = new QHBoxLayout;
  auto* nuevo = button(QStringLiteral("nuevoCliente"), QStringLiteral("Nuevo cliente"), false);
  connect(nuevo, &QPushButton::clicked, this, [this] {
    runDetached(showNuevoClienteForm(), QStringLiteral("CheckOutScreen._showNuevoClienteForm error: "));
  });
  auto* proceder = button(QStringLiteral("procederPago"), QStringLiteral("Proceder al pago"), true);
  platform::keepClearOfNotices(proceder);
  connect(proceder, &QPushButton::clicked, this, [this] { _controller->nextPage(); });
  buttons->addWidget(nuevo);
  buttons->addWidget(proceder, 1);
  l->addLayout(buttons);
  scroll->setWidget(page);
  return scroll;
}

// Builds the fixed part of the payment page. The cash and change fields and the add button stand
// outside _paymentBody, so a rebuild set off by typing does not replace the field being typed in.
QWidget* CheckOutScreen::paymentInfo() {
  auto* scroll = scrollArea();
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(16, 12, 16, 16);
  l->addWidget(ui::MyText::titleMedium(QStringLiteral("Forma de pago"), 700));
  auto* fields = new QHBoxLayout;
  _cashField = field(QStringLiteral("valorEfectivo"), QStringLiteral("Valor efectivo"));
  _cashField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // textChanged, not textEdited: text set through the accessibility interface counts as typed.
  connect(_cashField, &QLineEdit::textChanged, this, [this](const QString& t) {
    // A comma is the decimal point: "12,5" is 12.5 and shows so; the rule
    // is said once. A pasted " $12,50" shows 12.50. A second separator
    // ("1,000.5"), a third decimal ("1,000", "12.345") or an amount beyond
    // the bound is refused in words, the field keeping the amount it took:
    // what the field shows is always the cash taken.
    const PaymentCheck::CashText cash = PaymentCheck::readCashText(t);
    if (!cash.refusal.isEmpty()) {
      showNotice(QString(), cash.refusal);
      // setText emits textChanged again, so this handler runs a second time with the last accepted
      // text, and the state is given that amount once more.
      _cashField->setText(_cashText);
      return;
    }
    if (cash.commaTaken && !_commaRuleSaid) {
      _commaRuleSaid = true;
      showNotice(QString(), TypedAmount::commaRule());
    }
    _cashText = cash.text;
    // For "12,5" the field is set to "12.5", which runs this handler again inside setText; there
    // the text already matches, so it goes no deeper. The test for a difference is what ends the
    // recursion.
    if (cash.text != t) {
      const int at = _cashField->cursorPosition();
      _cashField->setText(cash.text);
      // setText moves the cursor to the end, so its place is put back, limited to the new length:
      // position 7 after " $12,50" becomes 5 in "12.50".
      _cashField->setCursorPosition(qMin(at, int(cash.text.size())));
    }
    _state->setCash(cash.amount);
  });
  _changeField = field(QStringLiteral("cambio"), QStringLiteral("Cambio"));
  _changeField->setReadOnly(true);
  for (auto [label, f] : {std::pair{QStringLiteral("Valor efectivo"), _cashField}, std::pair{QStringLiteral("Cambio"), _changeField}}) {
    auto* column = new QVBoxLayout;
    column->addWidget(ui::MyText::bodySmall(label));
    column->addWidget(f);
    fields->addLayout(column);
  }
  l->addLayout(fields);
  _addPago = button(QStringLiteral("agregarFormaPago"), QStringLiteral("Agregar otra forma de pago"), false);
  connect(_addPago, &QPushButton::clicked, this, [this] {
    runDetached(showAddPagoDialog(), QStringLiteral("CheckOutScreen._showAddPagoDialog error: "));
  });
  l->addWidget(_addPago);
  _paymentBody = new QVBoxLayout;
  l->addLayout(_paymentBody, 1);
  scroll->setWidget(page);
  return scroll;
}

// The page shown after the commit. It depends on nothing in the state, so it is built once and
// rebuild leaves it alone.
QWidget* CheckOutScreen::placedInfo() {
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  l->addStretch();
  auto* picture = new QLabel;
  picture->setObjectName(QStringLiteral("orderSuccessPicture"));
  picture->setAlignment(Qt::AlignCenter);
  const QPixmap image(QStringLiteral(":/assets/images/apps/shopping2/images/order_success.png"));
  // If the picture cannot be loaded, an icon stands in for it, and the minimum size below keeps
  // the space the same.
  picture->setPixmap(!image.isNull() ? image.scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                     : platform::Icons::pixmap(platform::Icons::ImageMissing, 64,
                                                               theme().colorScheme.onSurfaceVariant));
  picture->setMinimumSize(200, 200);
  l->addWidget(picture, 0, Qt::AlignCenter);
  auto* done = ui::MyText::titleLarge(QStringLiteral("Venta completada!"), 700);
  done->setAlignment(Qt::AlignCenter);
  l->addWidget(done);
  auto* sent = ui::MyText::bodyMedium(QStringLiteral("Comprobante enviado a la impresora \ngracias por tu pedido!"));
  sent->setAlignment(Qt::AlignCenter);
  sent->setStyleSheet(QStringLiteral("color: %1;").arg(theme().colorScheme.onSurfaceVariant.name()));
  l->addWidget(sent);
  auto* back = button(QStringLiteral("regresarCarrito"), QStringLiteral("Regresar al carrito"), true);
  platform::keepClearOfNotices(back);
  // Leaves through the controller's goBack, which pops the navigator directly, and not through
  // ui::popScreen as the arrow in the bar does.
  connect(back, &QPushButton::clicked, this, [this] { _controller->goBack(); });
  l->addWidget(back, 0, Qt::AlignCenter);
  l->addStretch();
  return page;
}

QCoro::Task<void> CheckOutScreen::showNuevoClienteForm() {
  auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
  QWidget* form = navigator ? navigator->createPage(QStringLiteral("clientes_form")) : nullptr;
  if (!form) co_return;
  // The form can stay open for long and the screen may be destroyed meanwhile. The QPointer then
  // turns null, and the test after the wait stops before any member is touched.
  QPointer<CheckOutScreen> self(this);
  auto push = navigator->push(form, QStringLiteral("clientes_form"));
  const QVariant result = co_await std::move(push);
  // A form closed without a customer gives a result that is no map, and the present choice and
  // search text stay as they are.
  if (!self || !result.canConvert<QVariantMap>()) co_return;
  _search->blockSignals(true);
  _search->clear();
  _search->blockSignals(false);
  _state->acceptNewCustomer(result.toMap());
}

QCoro::Task<void> CheckOutScreen::showAddPagoDialog() {
  auto* prompter = platform::ServiceLocator::instance().tryFind<platform::Prompter>();
  if (!prompter) co_return;
  QPointer<CheckOutScreen> self(this);
  // Choice and amount are held in shared pointers because the dialog's body is built anew each
  // time round the loop. After a refusal the dialog opens again with what the cashier had entered,
  // and the callbacks share the same two values.
  auto chosen = std::make_shared<std::optional<QString>>();
  auto amount = std::make_shared<QString>(money(_state->pending()));
  CheckoutState* state = _state;
  while (true) {
    platform::Dialog dialog;
    dialog.title = QStringLiteral("Formas de pago");
    dialog.buttons = {QStringLiteral("Cancelar"), QStringLiteral("Agregar")};
    dialog.body = [state, chosen, amount]() -> QWidget* {
      auto* body = new QWidget;
      auto* l = new QVBoxLayout(body);
      auto* combo = new QComboBox;
      combo->setObjectName(QStringLiteral("pagoForma"));
      combo->setAccessibleName(QStringLiteral("Forma de pago"));
      combo->setPlaceholderText(QStringLiteral("Forma de pago"));
      for (const auto& [codigo, descripcion] : state->formasPago()) combo->addItem(descripcion, codigo);
      combo->setCurrentIndex(*chosen ? combo->findData(**chosen) : -1);
      auto* valor = field(QStringLiteral("pagoValor"), QStringLiteral("Valor"));
      // Set before textChanged is connected, so restoring the amount does not write it back to
      // itself.
      valor->setText(*amount);
      QObject::connect(valor, &QLineEdit::textChanged, body, [amount](const QString& t) { *amount = t; });
      // activated is emitted only for a choice made by the user, so the setCurrentIndex calls here
      // do not run this handler again.
      QObject::connect(combo, &QComboBox::activated, body, [state, chosen, combo, valor](int index) {
        const QString codigo = combo->itemData(index).toString();
        if (!state->chooseForm(codigo)) {
          // Not applied: the dialog keeps the form the sale is priced with.
          combo->setCurrentIndex(*chosen ? combo->findData(**chosen) : -1);
          return;
        }
        *chosen = codigo;
        // Read after chooseForm, since the form can change what the sale costs and so what is
        // still pending. The connected textChanged copies the new text into *amount, replacing
        // anything typed before.
        valor->setText(money(state->pending()));
      });
      l->addWidget(ui::MyText::bodySmall(QStringLiteral("Forma de pago")));
      l->addWidget(combo);
      l->addWidget(ui::MyText::bodySmall(QStringLiteral("Valor")));
      l->addWidget(valor);
      return body;
    };
    const int answer = co_await prompter->ask(std::move(dialog));
    // Answer 1 is "Agregar", the second of the buttons; every other answer ends without adding a
    // payment. The screen is checked first, because the state used below is its child and is
    // destroyed with it.
    if (!self || answer != 1) co_return;
    const auto refused = state->addPago(*chosen, *amount);
    if (refused) {
      showNotice(QString(), *refused);
      continue;
    }
    // Reached when nothing was refused. With no form chosen or a blank amount the dialog opens
    // again without a notice; with both given, the work is done.
    if (*chosen && !amount->trimmed().isEmpty()) co_return;
  }
}

// Starts the payment without waiting for it. What happens meanwhile reaches the screen through the
// state's changed signal and rebuild, which locks the fields and hides the arrow while
// processing() is true.
void CheckOutScreen::pagar() {
  runDetached(_state->finalizarPagoYGuardar(), QStringLiteral("CheckOutScreen._finalizarPagoYGuardar error: "));
}

}  // namespace pos
