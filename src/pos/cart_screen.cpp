/*
 * Shows the open sale and turns the cashier's input into calls on `CartController`. The controller
 * answers a change with `changed`, which runs `showCart`: it rebuilds the part below the barcode
 * field when the sale becomes empty or stops being so, and otherwise updates the cards and the
 * billing figures in place. The pointers to cards, list layout and billing labels belong to that
 * rebuilt part and are renewed with it. Immediate operations run through `guarded`, which turns an
 * exception into a log line and a notice, while flows that wait are started with `runDetached`.
 */
#include "pos/cart_screen.h"

#include "db/app_database.h"
#include "db/session_till.h"
#include "platform/icons.h"
#include "platform/notices.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/service_locator.h"
#include "platform/version_info.h"
#include "pos/barcode_entry.h"
#include "pos/cart_animations.h"
#include "pos/proforma_ticket.h"
#include "pos/cart_controller.h"
#include "pos/cart_line_card.h"
#include "pos/detached_task.h"
#include "pos/money.h"
#include "pos/screen_parts.h"
#include "pos/pos_notices.h"
#include "pos/proforma_screen.h"
#include "pos/sale_session.h"
#include "ui/app_theme.h"
#include "ui/double_extension.h"
#include "ui/loading_effect.h"
#include "ui/my_button.h"
#include "ui/my_dashed_divider.h"
#include "ui/my_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pos {
namespace {

// A card in the theme's card colour with rounded corners.
QFrame* roundedCard(const QString& name) {
  auto* card = new QFrame;
  roundCard(card, name);
  return card;
}

// Gives the till's description, "Sin caja activa" when the user has none, or an empty text when
// the lookup throws, so that a failure here does not keep the screen from opening.
QString tillDescription() {
  try {
    auto& database = platform::ServiceLocator::instance().find<db::AppDatabase>();
    const auto till = db::SessionTill::find(database, SaleSession::empresa(), SaleSession::login());
    return till ? till->descripcion : QStringLiteral("Sin caja activa");
  } catch (const std::exception&) {
    return QString();
  }
}

}  // namespace

// The controller is registered for the whole run, so the reference outlives the screen. A screen
// opened while a sale is in progress shows that sale at once.
CartScreen::CartScreen(QWidget* parent) : QWidget(parent), _controller(CartController::instance()) {
  setObjectName(QStringLiteral("CartScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  paintScreenBackground(this);

  // Till and version are read once; `title` reuses both texts for as long as the screen exists.
  _cajaDescripcion = tillDescription();
  const QString version = platform::VersionInfo::version();
  // Version "2.1" with build "7" gives "v2.1 (7)". Without a version the text stays empty and
  // `title` leaves the suffix out.
  if (!version.isEmpty()) _appVersion = QStringLiteral("v") + version + QStringLiteral(" (") + platform::VersionInfo::buildNumber() + QStringLiteral(")");

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // App bar: menu, title, refresh.
  auto* bar = new QWidget;
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(8, 8, 8, 8);
  auto* menuButton = iconButton(platform::Icons::Menu, theme.colorScheme.onSurface, QStringLiteral("cartMenu"),
                                QStringLiteral("Menú del carrito"));
  // As a split button its menu and the menu's items are in the accessibility
  // tree (screen readers, test drivers); a press anywhere opens the menu all the same.
  menuButton->setPopupMode(QToolButton::MenuButtonPopup);
  // Hides the arrow part of the split button, which would otherwise take up room beside the icon.
  menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-button { width: 0px; border: none; }"));
  // In this popup mode a press on the main part only emits `clicked`, so the menu has to be opened
  // from here.
  connect(menuButton, &QToolButton::clicked, menuButton, &QToolButton::showMenu);
  // The button is made the menu's parent because `setMenu` does not take ownership.
  auto* menu = new QMenu(menuButton);
  menu->setObjectName(QStringLiteral("cartMenuList"));
  const QColor iconColor = theme.colorScheme.onSurface;
  QAction* save = menu->addAction(platform::Icons::icon(platform::Icons::Save, 18, iconColor), QStringLiteral("Guardar carrito"));
  save->setObjectName(QStringLiteral("guardar"));
  QAction* restore = menu->addAction(platform::Icons::icon(platform::Icons::History, 18, iconColor), QStringLiteral("Recuperar carrito"));
  restore->setObjectName(QStringLiteral("recuperar"));
  QAction* quote = menu->addAction(platform::Icons::icon(platform::Icons::Printer, 18, iconColor), QStringLiteral("Proforma"));
  quote->setObjectName(QStringLiteral("proforma"));
  connect(save, &QAction::triggered, this, [this] { guardarCarrito(false); });
  connect(restore, &QAction::triggered, this, [this] { recuperarCarrito(); });
  // The quote goes through the same flow as saving, told apart by the flag.
  connect(quote, &QAction::triggered, this, [this] { guardarCarrito(true); });
  menuButton->setMenu(menu);

  _title = ui::MyText::titleMedium(title(), 700, {.textAlign = Qt::AlignCenter});
  _title->setObjectName(QStringLiteral("cartTitle"));
  auto* refresh = iconButton(platform::Icons::Refresh, theme.colorScheme.onSurface, QStringLiteral("cartRefresh"),
                             QStringLiteral("Actualizar"));
  connect(refresh, &QToolButton::clicked, this, [this] { guarded("fetchData", [&] { _controller.fetchData(); }); });
  barLayout->addWidget(menuButton);
  barLayout->addWidget(_title, 1);
  barLayout->addWidget(refresh);
  outer->addWidget(bar);

  // This and the scroll area below share the same place in the layout; `showCart` keeps exactly
  // one of them visible.
  _loading = ui::LoadingEffect::getCartLoadingScreen();
  outer->addWidget(_loading, 1);

  // Body: barcode field, lines, billing, pay button.
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("cartScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  _content = new QWidget;
  _contentLayout = new QVBoxLayout(_content);
  _contentLayout->setContentsMargins(20, 8, 20, 20);
  _contentLayout->setSpacing(8);

  // The field sits directly in `_contentLayout`, outside the part that `rebuild` replaces, so its
  // text and focus survive every change of the sale.
  _barcodeField = new QLineEdit;
  _barcodeField->setObjectName(QStringLiteral("barcodeField"));
  _barcodeField->setPlaceholderText(QStringLiteral("Agregar producto por código de barras..."));
  _barcodeField->setAccessibleName(_barcodeField->placeholderText());
  _barcodeField->addAction(platform::Icons::icon(platform::Icons::QrCode, 18, iconColor), QLineEdit::LeadingPosition);
  connect(_barcodeField, &QLineEdit::returnPressed, this, &CartScreen::submitBarcode);
  _contentLayout->addWidget(_barcodeField);
  scroll->setWidget(_content);
  outer->addWidget(scroll, 1);

  // The signal reports only later changes, so the state the controller already has is drawn by the
  // direct call that follows.
  connect(&_controller, &CartController::changed, this, &CartScreen::showCart);
  showCart();
  // The screen is not yet visible while it is being constructed, so the focus is set on the next
  // turn of the event loop. With `this` as context the call is dropped if the screen is destroyed
  // before then.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) _barcodeField->setFocus();
  });
}

QString CartScreen::title() const {
  const QString base = QStringLiteral("Venta (") + _cajaDescripcion + QStringLiteral(")");
  return _appVersion.isEmpty() ? base : base + QStringLiteral(" · ") + _appVersion;
}

// Runs `step` before returning, so callers may capture locals by reference. `operation` serves
// only the log line; the notice carries the exception's own text.
template <class F>
void CartScreen::guarded(const char* operation, F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("CartScreen.%1 error: ").arg(QLatin1String(operation)) + QString::fromUtf8(e.what()));
    showNotice(QStringLiteral("Error"), QString::fromUtf8(e.what()));
  }
}

// The result of `handleBarcode` has three cases: none leaves the field as it is, an empty text
// clears it silently, and any other text is shown as a notice before the field is cleared.
void CartScreen::submitBarcode() {
  const QString code = _barcodeField->text();
  try {
    const std::optional<QString> notice = BarcodeEntry::handleBarcode(_controller, code);
    if (!notice) return;
    if (!notice->isEmpty()) showNotice(QString(), *notice);
  } catch (const std::exception& e) {
    // The field keeps its text; nothing is shown.
    platform::logLine(QStringLiteral("CartScreen._handleBarcode error: ") + QString::fromUtf8(e.what()));
    return;
  }
  // Empties the field and takes the focus back, so the next code can be entered straight away.
  _barcodeField->clear();
  _barcodeField->setFocus();
}

void CartScreen::guardarCarrito(bool proforma) {
  // The flow waits on dialogs and may outlast the screen; the guarded pointer becomes null when
  // the screen is destroyed, and the callback then does nothing.
  QPointer<CartScreen> self(this);
  runDetached(SavedCartFlow::guardarCarrito(_controller, _dialogs, proforma,
                                            [self](qint64 id) {
                                              if (self) self->openProforma(id);
                                            }),
              QStringLiteral("CartScreen._guardarCarrito error: "));
}

void CartScreen::recuperarCarrito() {
  runDetached(SavedCartFlow::recuperarCarrito(_controller, _dialogs), QStringLiteral("CartScreen._recuperarCarrito error: "));
}

// Without a registered navigator nothing is opened. A registered `ProformaPrinter` replaces the
// default `printProformaTicket`.
void CartScreen::openProforma(qint64 id) {
  auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
  if (!navigator) return;
  auto* printer = platform::ServiceLocator::instance().tryFind<ProformaPrinter>();
  // Wraps the page's task in one that drops its result. The task is passed as a parameter, not
  // captured, because a coroutine keeps its parameters in its own frame, while the captures would
  // die with this temporary lambda at the end of the statement.
  runDetached([](QCoro::Task<QVariant> push) -> QCoro::Task<void> { co_await std::move(push); }(
                  navigator->push(new ProformaScreen(id, printer ? printer->print : ProformaPrint(printProformaTicket)),
                                  QStringLiteral("proforma"))),
              QStringLiteral("CartScreen.openProforma error: "));
}

// Runs on every `changed` and once from the constructor, so it must cope with any state of the
// controller, including a sale that was never loaded, which is shown as an empty one.
void CartScreen::showCart() {
  _title->setText(title());
  const bool loading = _controller.isLoading();
  _loading->setVisible(loading);
  // `setWidget` placed `_content` inside the scroll area's viewport, so the scroll area is two
  // parents up. Another widget in between would make this hide the wrong one.
  _content->parentWidget()->parentWidget()->setVisible(!loading);  // the scroll area
  const auto& carts = _controller.carts();
  const bool empty = !carts || carts->empty();
  // Going from no lines to one, or from one to none, changes which parts exist and needs a
  // rebuild; going from three lines to two does not. The first call has no content yet and always
  // builds.
  if (!_dynamic || empty != _showsEmpty) {
    rebuild();
    return;
  }
  if (empty) return;  // the empty text stays as it is
  // From here on the content was built for a sale with lines, so the list layout and the billing
  // labels that the two calls need exist.
  showLines(*carts);
  showBilling();
}

// The old content is retired and every pointer into it dropped before the new parts are built,
// because the builders below fill `_cards`, `_listLayout` and `_billing` again.
void CartScreen::rebuild() {
  retireContent(_contentLayout, _dynamic);
  _cards.clear();
  _listLayout = nullptr;
  _billing = {};
  const auto& carts = _controller.carts();
  _showsEmpty = !carts || carts->empty();
  auto* dynamic = new QWidget;
  auto* layout = new QVBoxLayout(dynamic);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(20);
  layout->addWidget(buildCartList());
  // Both builders return null for an empty sale, which leaves only the empty text on the screen.
  if (QWidget* billing = buildBilling()) layout->addWidget(billing);
  if (QWidget* pay = buildPayButton()) layout->addWidget(pay);
  layout->addStretch();
  _contentLayout->addWidget(dynamic, 1);
  _dynamic = dynamic;
}

// For an empty sale `_listLayout` stays null and `_cards` empty, so `showLines` may run only after
// a build with lines. `rebuild` must have emptied `_cards`, since the cards are appended here.
QWidget* CartScreen::buildCartList() {
  const auto& carts = _controller.carts();
  if (!carts || carts->empty()) {
    auto* empty = ui::MyText::bodyMedium(QStringLiteral("No hay productos en el carrito"), {.textAlign = Qt::AlignCenter});
    empty->setObjectName(QStringLiteral("cartEmpty"));
    empty->setContentsMargins(0, 60, 0, 60);
    return empty;
  }
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("cartList"));
  _listLayout = new QVBoxLayout(list);
  _listLayout->setContentsMargins(0, 0, 0, 0);
  _listLayout->setSpacing(20);
  for (const Cart& line : *carts) {
    CartLineCard* card = buildLineCard(line);
    _listLayout->addWidget(card);
    _cards.push_back(card);
  }
  return list;
}

namespace {

// The effective price of one unit of the line's size and its discount; every
// showing of the line asks again (the quantity, the size or the payment
// surcharge may have moved it).
CartLineCard::Look lookOf(const CartController& controller, const Cart& line) {
  // The waiting text is set first, so a line whose price cannot be worked out still gets a card,
  // with "Calculando..." and no discount.
  CartLineCard::Look look{.priceText = QStringLiteral("Calculando..."), .canIncrease = controller.increaseAble(line)};
  try {
    const Product& p = line.product;
    const PrecioDescuento pd = controller.precioYDescuentoEfectivo(line, SaleSession::empresa(), p.descto(), p.precio());
    // The effective price is divided down to one unit of the chosen size: a price of 12 with a
    // divisor of 10 gives 1.2, shown with four decimals.
    look.priceText = QStringLiteral("$") + Money::toStringAsFixed(pd.precioEfec / LinePricing::divisor(line), 4);
    look.discountText = QStringLiteral("- % ") + Money::toStringAsFixed(pd.desctoEfec, 2);
  } catch (const std::exception&) {
  }
  return look;
}

}  // namespace

// The handlers capture the card and not the line, because the card stays in use while `present`
// gives it newer quantities and sizes.
CartLineCard* CartScreen::buildLineCard(const Cart& line) {
  auto* card = new CartLineCard(line, lookOf(_controller, line));
  // A control acts on the line as the card shows it when pressed.
  connect(card, &CartLineCard::removeClicked, this, [this, card] {
    // Takes a copy because the operation can raise `changed` while it runs. `showCart` would then
    // overwrite the card's line or retire the card, and a reference to the line would change in
    // the middle of the operation.
    const Cart line = card->line();
    guarded("eliminarDelCarrito", [&] { _controller.eliminarDelCarrito(line); });
  });
  connect(card, &CartLineCard::increaseClicked, this, [this, card] {
    const Cart line = card->line();
    guarded("increment", [&] { _controller.increment(line); });
  });
  connect(card, &CartLineCard::decreaseClicked, this, [this, card] {
    const Cart line = card->line();
    guarded("decrement", [&] { _controller.decrement(line); });
  });
  connect(card, &CartLineCard::sizeChosen, this, [this, card](const QString& size) {
    const Cart line = card->line();
    guarded("setCartItemSize", [&] { _controller.setCartItemSize(line, size); });
  });
  followFade(card, _controller.fadeAnimation());
  return card;
}

// Brings the cards into line with `carts`, reusing them by product code. With cards A, B, C and a
// sale of A and C, A stays at 0, C moves from 2 to 1, and B, claimed by no line, is retired at the
// end.
void CartScreen::showLines(const std::vector<Cart>& carts) {
  std::vector<CartLineCard*> previous = std::move(_cards);
  _cards.clear();
  for (const Cart& line : carts) {
    auto it = std::find_if(previous.begin(), previous.end(), [&](const CartLineCard* card) {
      return card->line().product.producto() == line.product.producto();
    });
    CartLineCard* card = nullptr;
    if (it != previous.end()) {
      if ((*it)->fits(line.product)) {
        card = *it;
        card->present(line, lookOf(_controller, line));
      } else {
        retireContent(_listLayout, *it);  // the product itself changed: a card of its own
      }
      // Each old card can be claimed only once: a second line with the same product code would get
      // a new card. `it` is invalid after this, so `card` was taken from it before.
      previous.erase(it);
    }
    if (!card) card = buildLineCard(line);
    // The number of cards placed so far is the position this one must have. A new card is not in
    // the layout yet, so `indexOf` gives -1 and it is inserted too; a card already in place is not
    // touched.
    const int at = static_cast<int>(_cards.size());
    if (_listLayout->indexOf(card) != at) {
      _listLayout->removeWidget(card);
      _listLayout->insertWidget(at, card);
    }
    _cards.push_back(card);
  }
  // What remains are the cards of products that are no longer in the sale.
  for (CartLineCard* gone : previous) retireContent(_listLayout, gone);
}

QWidget* CartScreen::buildBilling() {
  const auto& carts = _controller.carts();
  if (!carts || carts->empty()) return nullptr;
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  QFrame* card = roundedCard(QStringLiteral("cartBilling"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addWidget(ui::MyText::bodyMedium(QStringLiteral("Información de Facturación"), {.fontWeight = 600, .muted = true}));
  // Adds one row to the card and returns its value label, still empty. `showBilling` writes the
  // figures, for the first showing as for later ones, so their format is kept in one place.
  auto amountRow = [&](const QString& label, const QString& name, int weight) {
    auto* box = new QWidget;
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 4, 0, 4);
    l->addWidget(ui::MyText::bodyMedium(label, {.fontWeight = weight}));
    l->addStretch();
    auto* value = ui::MyText::bodyMedium(QString(), {.fontWeight = weight});
    value->setObjectName(name);
    l->addWidget(value);
    layout->addWidget(box);
    return value;
  };
  _billing.articles = amountRow(QStringLiteral("Total de artículos"), QStringLiteral("billingArticles"), 600);
  _billing.subtotal = amountRow(QStringLiteral("Subtotal"), QStringLiteral("billingSubtotal"), 600);
  _billing.descuento = amountRow(QStringLiteral("Descuento"), QStringLiteral("billingDescuento"), 600);
  _billing.iva = amountRow(QStringLiteral("Iva"), QStringLiteral("billingIva"), 600);
  auto* rule = new QWidget;
  auto* ruleLayout = new QHBoxLayout(rule);
  ruleLayout->setContentsMargins(0, 0, 0, 0);
  // Stretch factors of 2 and 1 leave the dashed rule the right third of the width, on the side of
  // the amounts.
  ruleLayout->addStretch(2);
  ruleLayout->addWidget(new ui::MyDashedDivider(1.2, theme.dividerColor, 8, 4), 1);
  layout->addWidget(rule);
  _billing.total = amountRow(QStringLiteral("Total a pagar"), QStringLiteral("billingTotal"), 800);
  showBilling();
  followFade(card, _controller.fadeAnimation());
  return card;
}

// Needs a loaded sale and labels made by `buildBilling`; it checks neither, so callers must make
// sure the sale has lines.
void CartScreen::showBilling() {
  double articles = 0.0;
  // Adds up quantities, not lines, and counts each size alike: 2 boxes of one product and 3
  // fractions of another show as 5.
  for (const Cart& line : *_controller.carts()) articles += line.quantity;
  _billing.articles->setFullText(ui::DoubleExtension::precise(articles));
  _billing.subtotal->setFullText(QStringLiteral("$") + ui::DoubleExtension::precise(_controller.subtotalVenta()));
  _billing.descuento->setFullText(QStringLiteral("- $") + ui::DoubleExtension::precise(_controller.descuentoVenta()));
  _billing.iva->setFullText(QStringLiteral("$") + ui::DoubleExtension::precise(_controller.ivaVenta()));
  // The total is always written with two decimals, apart from the other figures, which go through
  // `precise`.
  _billing.total->setFullText(QStringLiteral("$") + Money::toStringAsFixed(_controller.totalVenta(), 2));
}

// The press starts `goToCheckout` detached, since it waits for the animation and the write. A
// second press meanwhile needs no guard here, because the controller ignores it.
QWidget* CartScreen::buildPayButton() {
  const auto& carts = _controller.carts();
  if (!carts || carts->empty()) return nullptr;
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  auto* content = new PayButtonContent(QStringLiteral("Pagar"), theme.colorScheme.onPrimary, _controller.animation());
  auto* pay = ui::MyButton::block(
      theme.colorScheme.primary, content,
      [this] { runDetached(_controller.goToCheckout(), QStringLiteral("CartScreen.goToCheckout error: ")); }, 8, 2);
  pay->setObjectName(QStringLiteral("payButton"));
  platform::keepClearOfNotices(pay);
  pay->setAccessibleName(QStringLiteral("Pagar"));
  // The button draws its shadow with an effect of its own: the fade goes on a holder.
  auto* holder = new QWidget;
  // The holder has no margins, so it adds no space around the button. A widget can carry just one
  // graphics effect, and setting another deletes the first, so fading the button itself would cost
  // it its shadow.
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  holderLayout->addWidget(pay);
  followFade(holder, _controller.fadeAnimation());
  return holder;
}

}  // namespace pos
