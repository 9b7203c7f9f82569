#include "pos/cart_screen.h"

#include "db/app_database.h"
#include "db/session_till.h"
#include "platform/icons.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/service_locator.h"
#include "platform/version_info.h"
#include "pos/barcode_entry.h"
#include "pos/cart_animations.h"
#include "pos/proforma_ticket.h"
#include "pos/cart_controller.h"
#include "pos/detached_task.h"
#include "pos/money.h"
#include "pos/number_text.h"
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

#include <QComboBox>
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

QLabel* iconLabel(platform::IconGlyph glyph, const QColor& color, int size) {
  auto* label = new QLabel;
  label->setPixmap(platform::Icons::pixmap(glyph, size, color));
  return label;
}

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 8) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* w : widgets) layout->addWidget(w);
  layout->addStretch();
  return box;
}

// A card in the theme's card colour with rounded corners.
QFrame* roundedCard(const QString& name) {
  auto* card = new QFrame;
  card->setObjectName(name);
  card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                          .arg(name, ui::AppTheme::shoppingTheme().cardColor.name()));
  return card;
}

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

CartScreen::CartScreen(QWidget* parent) : QWidget(parent), _controller(CartController::instance()) {
  setObjectName(QStringLiteral("CartScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  paintScreenBackground(this);

  _cajaDescripcion = tillDescription();
  const QString version = platform::VersionInfo::version();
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
  menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-button { width: 0px; border: none; }"));
  connect(menuButton, &QToolButton::clicked, menuButton, &QToolButton::showMenu);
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

  _barcodeField = new QLineEdit;
  _barcodeField->setObjectName(QStringLiteral("barcodeField"));
  _barcodeField->setPlaceholderText(QStringLiteral("Agregar producto por código de barras..."));
  _barcodeField->setAccessibleName(_barcodeField->placeholderText());
  _barcodeField->addAction(platform::Icons::icon(platform::Icons::QrCode, 18, iconColor), QLineEdit::LeadingPosition);
  connect(_barcodeField, &QLineEdit::returnPressed, this, &CartScreen::submitBarcode);
  _contentLayout->addWidget(_barcodeField);
  scroll->setWidget(_content);
  outer->addWidget(scroll, 1);

  connect(&_controller, &CartController::changed, this, &CartScreen::rebuild);
  rebuild();
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) _barcodeField->setFocus();
  });
}

QString CartScreen::title() const {
  const QString base = QStringLiteral("Venta (") + _cajaDescripcion + QStringLiteral(")");
  return _appVersion.isEmpty() ? base : base + QStringLiteral(" · ") + _appVersion;
}

template <class F>
void CartScreen::guarded(const char* operation, F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("CartScreen.%1 error: ").arg(QLatin1String(operation)) + QString::fromUtf8(e.what()));
    showNotice(QStringLiteral("Error"), QString::fromUtf8(e.what()));
  }
}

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
  _barcodeField->clear();
  _barcodeField->setFocus();
}

void CartScreen::guardarCarrito(bool proforma) {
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

void CartScreen::openProforma(qint64 id) {
  auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
  if (!navigator) return;
  auto* printer = platform::ServiceLocator::instance().tryFind<ProformaPrinter>();
  runDetached([](QCoro::Task<QVariant> push) -> QCoro::Task<void> { co_await std::move(push); }(
                  navigator->push(new ProformaScreen(id, printer ? printer->print : ProformaPrint(printProformaTicket)),
                                  QStringLiteral("proforma"))),
              QStringLiteral("CartScreen.openProforma error: "));
}

void CartScreen::rebuild() {
  _title->setText(title());
  const bool loading = _controller.isLoading();
  _loading->setVisible(loading);
  _content->parentWidget()->parentWidget()->setVisible(!loading);  // the scroll area
  retireContent(_contentLayout, _dynamic);
  auto* dynamic = new QWidget;
  auto* layout = new QVBoxLayout(dynamic);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(20);
  layout->addWidget(buildCartList());
  if (QWidget* billing = buildBilling()) layout->addWidget(billing);
  if (QWidget* pay = buildPayButton()) layout->addWidget(pay);
  layout->addStretch();
  _contentLayout->addWidget(dynamic, 1);
  _dynamic = dynamic;
}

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
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(20);
  for (const Cart& line : *carts) {
    QWidget* card = buildLineCard(line);
    followFade(card, _controller.fadeAnimation());
    layout->addWidget(card);
  }
  return list;
}

QWidget* CartScreen::buildLineCard(const Cart& line) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  const Product& p = line.product;
  const QString code = p.producto();
  QFrame* card = roundedCard(QStringLiteral("cartLine_") + code);
  auto* layout = new QHBoxLayout(card);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(12);

  auto* picture = new QLabel;
  picture->setFixedSize(80, 80);
  picture->setAlignment(Qt::AlignCenter);
  QPixmap image;
  if (p.imageBlob() && image.loadFromData(*p.imageBlob())) {
    picture->setPixmap(image.scaled(80, 80, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
  } else {
    picture->setStyleSheet(QStringLiteral("background: #e0e0e0; border-radius: 8px;"));
    picture->setPixmap(platform::Icons::pixmap(platform::Icons::ImageMissing, 32, QColor(0x75, 0x75, 0x75)));
  }
  layout->addWidget(picture);

  auto* info = new QWidget;
  auto* infoLayout = new QVBoxLayout(info);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  infoLayout->setSpacing(4);
  infoLayout->addWidget(ui::MyText::bodyLarge(p.descripcion(), {.fontWeight = 700}));

  // The effective price of one unit of the line's size and its discount.
  QString priceText = QStringLiteral("Calculando...");
  QString discountText;
  try {
    const PrecioDescuento pd = _controller.precioYDescuentoEfectivo(line, SaleSession::empresa(), p.descto(), p.precio());
    priceText = QStringLiteral("$") + Money::toStringAsFixed(pd.precioEfec / LinePricing::divisor(line), 4);
    discountText = QStringLiteral("- % ") + Money::toStringAsFixed(pd.desctoEfec, 2);
  } catch (const std::exception&) {
  }
  auto* price = ui::MyText::bodyMedium(priceText);
  price->setObjectName(QStringLiteral("cartPrice_") + code);
  auto* discount = ui::MyText::bodyMedium(discountText, {.color = QColor(Qt::red)});
  infoLayout->addWidget(row({price, discount}));

  auto* stock = ui::MyText::bodySmall(QStringLiteral("Stock : ") + p.stockDescripcion());
  std::vector<QWidget*> stockRow{stock};
  if (p.factor() > 1) stockRow.push_back(ui::MyText::bodySmall(QStringLiteral("Fr : ") + NumberText::decimal(p.factor())));
  stockRow.push_back(ui::MyText::bodySmall(QStringLiteral("IVA:")));
  stockRow.push_back(p.isTaxed() ? iconLabel(platform::Icons::CheckCircle, QColor(0x2e, 0x7d, 0x32), 16)
                                 : iconLabel(platform::Icons::Cancel, QColor(Qt::red), 16));
  auto* stockBox = new QWidget;
  auto* stockLayout = new QHBoxLayout(stockBox);
  stockLayout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : stockRow) stockLayout->addWidget(w);
  stockLayout->addStretch();
  infoLayout->addWidget(stockBox);

  if (p.factor() > 1) {
    auto* size = new QComboBox;
    size->setObjectName(QStringLiteral("cartSize_") + code);
    size->setAccessibleName(QStringLiteral("Tamaño"));
    size->addItems({Cart::fraccion(), Cart::caja()});
    size->setCurrentText(line.selectedSize);
    connect(size, &QComboBox::textActivated, this, [this, line](const QString& value) {
      if (value.isEmpty() || value == line.selectedSize) return;
      guarded("setCartItemSize", [&] { _controller.setCartItemSize(line, value); });
    });
    infoLayout->addWidget(size, 0, Qt::AlignLeft);
  }
  layout->addWidget(info, 1);

  auto* controls = new QWidget;
  auto* controlsLayout = new QVBoxLayout(controls);
  controlsLayout->setContentsMargins(0, 0, 0, 0);
  controlsLayout->setSpacing(2);
  auto* remove = iconButton(platform::Icons::Delete, QColor(Qt::red), QStringLiteral("cartDelete_") + code,
                            QStringLiteral("Eliminar del carrito"));
  connect(remove, &QToolButton::clicked, this,
          [this, line] { guarded("eliminarDelCarrito", [&] { _controller.eliminarDelCarrito(line); }); });
  const QColor primary = theme.colorScheme.primary;
  const bool canIncrease = _controller.increaseAble(line);
  auto* increase = iconButton(platform::Icons::Plus, canIncrease ? theme.colorScheme.onPrimary : theme.disabledColor,
                              QStringLiteral("cartIncrease_") + code, QStringLiteral("Aumentar"));
  increase->setStyleSheet(canIncrease ? QStringLiteral("QToolButton { background: %1; border: 1px solid %1; border-radius: 4px; }").arg(primary.name())
                                      : QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 4px; }").arg(theme.disabledColor.name()));
  connect(increase, &QToolButton::clicked, this, [this, line] { guarded("increment", [&] { _controller.increment(line); }); });
  auto* quantity = ui::MyText::bodyMedium(NumberText::decimal(line.quantity), {.fontWeight = 700, .textAlign = Qt::AlignCenter});
  quantity->setObjectName(QStringLiteral("cartQuantity_") + code);
  const bool canDecrease = line.quantity > 1;
  auto* decrease = iconButton(platform::Icons::Minus, canDecrease ? primary : theme.disabledColor,
                              QStringLiteral("cartDecrease_") + code, QStringLiteral("Disminuir"));
  decrease->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 4px; }")
                              .arg((canDecrease ? primary : theme.disabledColor).name()));
  connect(decrease, &QToolButton::clicked, this, [this, line] { guarded("decrement", [&] { _controller.decrement(line); }); });
  for (QWidget* w : std::initializer_list<QWidget*>{remove, increase, quantity, decrease}) {
    controlsLayout->addWidget(w, 0, Qt::AlignHCenter);
  }
  layout->addWidget(controls);
  return card;
}

QWidget* CartScreen::buildBilling() {
  const auto& carts = _controller.carts();
  if (!carts || carts->empty()) return nullptr;
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  QFrame* card = roundedCard(QStringLiteral("cartBilling"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addWidget(ui::MyText::bodyMedium(QStringLiteral("Información de Facturación"), {.fontWeight = 600, .muted = true}));
  double articles = 0.0;
  for (const Cart& line : *carts) articles += line.quantity;
  auto amountRow = [&](const QString& label, const QString& amount, const QString& name, int weight) {
    auto* box = new QWidget;
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 4, 0, 4);
    l->addWidget(ui::MyText::bodyMedium(label, {.fontWeight = weight}));
    l->addStretch();
    auto* value = ui::MyText::bodyMedium(amount, {.fontWeight = weight});
    value->setObjectName(name);
    l->addWidget(value);
    layout->addWidget(box);
  };
  amountRow(QStringLiteral("Total de artículos"), ui::DoubleExtension::precise(articles), QStringLiteral("billingArticles"), 600);
  amountRow(QStringLiteral("Subtotal"), QStringLiteral("$") + ui::DoubleExtension::precise(_controller.subtotalVenta()),
            QStringLiteral("billingSubtotal"), 600);
  amountRow(QStringLiteral("Descuento"), QStringLiteral("- $") + ui::DoubleExtension::precise(_controller.descuentoVenta()),
            QStringLiteral("billingDescuento"), 600);
  amountRow(QStringLiteral("Iva"), QStringLiteral("$") + ui::DoubleExtension::precise(_controller.ivaVenta()),
            QStringLiteral("billingIva"), 600);
  auto* rule = new QWidget;
  auto* ruleLayout = new QHBoxLayout(rule);
  ruleLayout->setContentsMargins(0, 0, 0, 0);
  ruleLayout->addStretch(2);
  ruleLayout->addWidget(new ui::MyDashedDivider(1.2, theme.dividerColor, 8, 4), 1);
  layout->addWidget(rule);
  amountRow(QStringLiteral("Total a pagar"), QStringLiteral("$") + Money::toStringAsFixed(_controller.totalVenta(), 2),
            QStringLiteral("billingTotal"), 800);
  followFade(card, _controller.fadeAnimation());
  return card;
}

QWidget* CartScreen::buildPayButton() {
  const auto& carts = _controller.carts();
  if (!carts || carts->empty()) return nullptr;
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  auto* content = new PayButtonContent(QStringLiteral("Pagar"), theme.colorScheme.onPrimary, _controller.animation());
  auto* pay = ui::MyButton::block(
      theme.colorScheme.primary, content,
      [this] { runDetached(_controller.goToCheckout(), QStringLiteral("CartScreen.goToCheckout error: ")); }, 8, 2);
  pay->setObjectName(QStringLiteral("payButton"));
  pay->setAccessibleName(QStringLiteral("Pagar"));
  // The button draws its shadow with an effect of its own: the fade goes on a holder.
  auto* holder = new QWidget;
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  holderLayout->addWidget(pay);
  followFade(holder, _controller.fadeAnimation());
  return holder;
}

}  // namespace pos
