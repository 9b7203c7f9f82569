/*
 * Shows one product as a fixed bar over a scrolling body and redraws that body from a controller.
 * The constructor makes the controller, loads the session warehouse and builds the first body.
 * After that, each changed signal replaces the whole body, while pulseChanged only updates the
 * cart icon and its badge. The body keeps no state of its own: whether the panel is open, how far
 * its loading got and whether the product was added are read from the controller at each build. A
 * similar product opens as a further page of this class with a controller of its own.
 */
#include "till/products/single_product_screen.h"

#include "backend/api_service.h"
#include "db/app_database.h"
#include "platform/navigator.h"
#include "platform/notices.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "pos/detached_task.h"
#include "pos/screen_parts.h"
#include "till/full_app_controller.h"
#include "till/page_style.h"
#include "till/products/product_widgets.h"
#include "till/products/single_product_controller.h"
#include "till/till_routes.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"
#include "ui/pop_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace till {

namespace {

// One fixed red, outside the theme, for the discount, a stock of 0, the cart badge and panel lines
// without stock.
const QColor kRed(0xd3, 0x2f, 0x2f);

// A provider that throws yields a null service instead of stopping the page from being built, so
// the controller can be constructed with a null `api`.
std::shared_ptr<backend::ApiService> apiService() {
  try {
    return platform::ProviderContainer::root().read(backend::apiServiceProvider);
  } catch (const std::exception&) {
    return nullptr;
  }
}


}  // namespace

SingleProductScreen::SingleProductScreen(pos::Product product, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("singleProductScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  fillPage(this, theme);
  auto& locator = platform::ServiceLocator::instance();
  auto& database = locator.find<db::AppDatabase>();
  // The product is moved into the controller here, so from this line on it must be read through
  // _controller->product(); the parameter no longer holds it.
  _controller = std::make_shared<SingleProductController>(std::move(product), database, apiService());
  // Each detail screen has its own controller, also when one is already shown.
  locator.put<SingleProductController>(
      _controller, {.tag = QString::fromLatin1(SingleProductController::kTag) + QString::number(quintptr(this)), .owner = this});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("singleProductAppBar"));
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 8, 8, 8);
  const QColor onSurface = theme.colorScheme.onSurface;
  auto* back = productui::iconButton(platform::Icons::ArrowBack, onSurface, QStringLiteral("singleProductBack"), QStringLiteral("Volver"));
  barRow->addWidget(back);
  auto* title = ui::MyText::titleMedium(_controller->product().descripcion(), 600,
                                        {.textAlign = Qt::AlignCenter, .maxLines = 1});
  title->setObjectName(QStringLiteral("singleProductTitle"));
  barRow->addWidget(title, 1);
  auto* cart = productui::iconButton(platform::Icons::Cart, onSurface, QStringLiteral("singleProductCart"), QStringLiteral("Carrito"));
  barRow->addWidget(cart);
  column->addWidget(bar);

  // The body sits in a layout of its own, which lets rebuild() swap it while the bar and the
  // scroll area stay as they are.
  auto* content = new QWidget;
  _bodyLayout = new QVBoxLayout(content);
  _bodyLayout->setContentsMargins(16, 8, 16, 16);
  column->addWidget(productui::scrollArea(content, Qt::Vertical), 1);

  // The widget is passed to the coroutine as a parameter and not captured. Parameters are copied
  // into the coroutine frame, whereas captures live in the lambda object, which is gone at the end
  // of this statement while the coroutine may still be suspended.
  connect(back, &QToolButton::clicked, this, [this] { pos::runDetached([](QWidget* w) -> QCoro::Task<void> { co_await ui::popScreen(w); }(this), QStringLiteral("SingleProductScreen.popScreen error: ")); });
  connect(cart, &QToolButton::clicked, this, &SingleProductScreen::goToCart);
  connect(_controller.get(), &SingleProductController::changed, this, &SingleProductScreen::rebuild);
  connect(_controller.get(), &SingleProductController::pulseChanged, this, &SingleProductScreen::updatePulse);
  // Loaded before the first build and before the panel can be opened, because the controller
  // leaves this warehouse out of the panel's lines. The signals are already connected, and
  // rebuild() draws the first body whether or not this call emits changed.
  _controller->loadBodegaActual();
  rebuild();
}

// The controller is shared with the locator and can outlive this page. Qt drops the connections by
// itself only in ~QObject, after the members of this class are destroyed, so a signal arriving in
// between would reach a half-destroyed page.
SingleProductScreen::~SingleProductScreen() { disconnect(_controller.get(), nullptr, this, nullptr); }

// Pops back to the shell first and then switches its tab. The two lookups are tested separately,
// so the shell is still told when no navigator is found. After popUntil() only locals are used, so
// nothing here depends on this page still existing.
void SingleProductScreen::goToCart() {
  auto& locator = platform::ServiceLocator::instance();
  if (auto* navigator = locator.tryFind<platform::Navigator>()) navigator->popUntil(routes::fullApp);
  if (auto* shell = locator.tryFind<FullAppController>(QString::fromLatin1(FullAppController::kTag))) shell->goToTab();
}

// This can run inside a click on a button of the old body, since the toggle calls the controller
// and its changed signal leads here. Deleting that button under its own signal would be unsafe, so
// the old body goes to retireContent() instead of being deleted on the spot.
void SingleProductScreen::rebuild() {
  if (_body) pos::retireContent(_bodyLayout, _body);
  _body = buildBody();
  _bodyLayout->addWidget(_body);
  // The icon and badge just built have no picture and no chosen visibility yet. Reading both from
  // the controller also lets a pulse that is under way carry on in the new body.
  updatePulse();
}

// Applies one frame of the pulse to the existing labels, without a rebuild. The controller's sizes
// are doubles and are cut to whole pixels, so 30.7 is drawn as 30.
void SingleProductScreen::updatePulse() {
  // No icon exists before the first body. The badge is made in the same build, so this one test
  // covers both pointers.
  if (!_cartIcon) return;
  const int size = int(_controller->cartIconSize());
  const int padding = int(_controller->cartIconPadding());
  _cartIcon->setPixmap(platform::Icons::pixmap(platform::Icons::Cart, size, ui::AppTheme::shoppingTheme().colorScheme.primary));
  // The label stays at 28 + 2 * 16 = 60 pixels each way, the size of its holder in buildBody(), so
  // a growing icon does not push the button beside it.
  _cartIcon->setFixedSize(28 + 2 * 16, 28 + 2 * 16);
  _cartIcon->setContentsMargins(padding, padding, padding, padding);
  _cartBadge->setVisible(_controller->addedToCart());
}

// Returns a body without a parent; rebuild() gives it one by adding it to the layout. As a side
// effect it points _cartIcon and _cartBadge at the new labels, so after a build neither refers to
// the retired body.
QWidget* SingleProductScreen::buildBody() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  const QColor primary = theme.colorScheme.primary;
  const pos::Product& product = _controller->product();
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* picture = productui::picture(product.imageBlob(), product.producto(), 600, 250, ui::PictureFit::Contain);
  picture->setObjectName(QStringLiteral("singleProductPicture"));
  column->addWidget(picture);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(ui::MyText::titleLarge(product.descripcion(), 700, {.maxLines = 1}), 1);
  nameRow->addWidget(productui::badge(product.marca(), theme.colorScheme.primaryContainer,
                                      theme.colorScheme.onPrimaryContainer, 100));
  column->addLayout(nameRow);

  auto* priceRow = new QHBoxLayout;
  // No spacing, because the texts bring their own blanks. With a fraction price and a discount the
  // row reads "$10.2500 / $0.85 fracción - 12.5%"; an empty part adds no label, and the dash goes
  // away together with the discount.
  priceRow->setSpacing(0);
  auto* price = ui::MyText::titleMedium(SingleProductController::priceText(product), 700, {.color = primary});
  price->setObjectName(QStringLiteral("singleProductPrice"));
  priceRow->addWidget(price);
  const QString fraction = SingleProductController::fractionPriceText(product);
  if (!fraction.isEmpty()) {
    auto* f = ui::MyText::bodySmall(fraction, {.muted = true});
    f->setObjectName(QStringLiteral("singleProductFractionPrice"));
    priceRow->addWidget(f);
  }
  const QString discount = SingleProductController::discountText(product);
  if (!discount.isEmpty()) {
    priceRow->addWidget(ui::MyText::bodyMedium(QStringLiteral(" - ")));
    auto* d = ui::MyText::bodyMedium(discount, {.color = kRed, .fontWeight = 600});
    d->setObjectName(QStringLiteral("singleProductDiscount"));
    priceRow->addWidget(d);
  }
  priceRow->addStretch();
  column->addLayout(priceRow);

  ui::MyTextOptions stockOptions{.maxLines = 2};
  if (product.existencia() == 0) stockOptions.color = kRed;
  auto* stock = ui::MyText::bodyMedium(QStringLiteral("Stock: ") + product.stockDescripcion(), stockOptions);
  stock->setObjectName(QStringLiteral("singleProductStock"));
  column->addWidget(stock);

  auto* toggle = new QPushButton(QStringLiteral("Existencias en otras bodegas"));
  toggle->setObjectName(QStringLiteral("existenciasToggle"));
  toggle->setAccessibleName(toggle->text());
  toggle->setFlat(true);
  toggle->setCursor(Qt::PointingHandCursor);
  // The arrow is chosen once per build and never updated in place, as opening or closing the panel
  // shows up through a new body.
  toggle->setIcon(platform::Icons::icon(_controller->showExistencias() ? platform::Icons::ChevronUp : platform::Icons::ChevronDown,
                                        18, theme.colorScheme.onSurface));
  toggle->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; color: %1; padding: 4px 0; }")
                            .arg(theme.colorScheme.onSurface.name()));
  // The click changes nothing on the page directly; the controller holds the open state, and its
  // changed signal brings the redraw.
  connect(toggle, &QPushButton::clicked, this, [this] { _controller->toggleExistencias(); });
  column->addWidget(toggle);
  // The panel exists only while it is open, so closing it means leaving it out of the next body.
  if (_controller->showExistencias()) column->addWidget(buildExistencias());

  auto* addRow = new QHBoxLayout;
  // The holder has no layout, so its two labels are placed by hand. The badge is created after the
  // icon and is therefore stacked above it.
  auto* iconHolder = new QWidget;
  iconHolder->setFixedSize(60, 60);
  _cartIcon = new QLabel(iconHolder);
  _cartIcon->setAlignment(Qt::AlignCenter);
  _cartBadge = new QLabel(QStringLiteral("1"), iconHolder);
  _cartBadge->setObjectName(QStringLiteral("singleProductCartBadge"));
  _cartBadge->setAlignment(Qt::AlignCenter);
  _cartBadge->setFixedSize(18, 18);
  // At 18 by 18 the badge covers x 40 to 58 and y 2 to 20, the top right corner of the 60 by 60
  // holder. The radius of 9 in its style is half its side, which makes it round.
  _cartBadge->move(40, 2);
  _cartBadge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 9px; font-size: 10px;").arg(kRed.name()));
  addRow->addWidget(iconHolder);
  auto* add = new QPushButton(QStringLiteral("Agregar al carrito"));
  add->setObjectName(QStringLiteral("addToCartButton"));
  platform::keepClearOfNotices(add);
  add->setAccessibleName(add->text());
  add->setCursor(Qt::PointingHandCursor);
  add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                    " padding: 12px 24px; font-weight: 600; }")
                         .arg(primary.name(), theme.colorScheme.onPrimary.name()));
  // The badge is not switched on here; it follows addedToCart() when updatePulse() runs.
  connect(add, &QPushButton::clicked, this, [this] { _controller->addToCart(); });
  addRow->addWidget(add, 1);
  column->addLayout(addRow);

  column->addWidget(ui::MyText::titleMedium(QStringLiteral("Similares con disponibilidad"), 700));
  column->addWidget(buildSimilar());
  column->addStretch();
  return body;
}

// Draws whatever state the controller is in and starts no request itself. NotAsked shares the
// loading text, a failed request leaves the panel without lines, and only Loaded goes on to the
// list.
QWidget* SingleProductScreen::buildExistencias() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("existenciasPanel"));
  // The id selector keeps the background on the frame; a rule without a selector would also apply
  // to the labels inside it.
  panel->setStyleSheet(QStringLiteral("#existenciasPanel { background: %1; border-radius: 8px; }").arg(theme.cardColor.name()));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(12, 8, 12, 8);
  using State = SingleProductController::ExistenciasState;
  switch (_controller->existenciasState()) {
    case State::Loading:
    case State::NotAsked:
      column->addWidget(ui::MyText::bodySmall(QStringLiteral("Cargando..."), {.muted = true}));
      return panel;
    case State::Failed:
      return panel;
    case State::Loaded:
      break;
  }
  const auto lines = _controller->existenciasLines();
  // A successful answer can end up here too, for instance when the till's own warehouse was the
  // only one in it.
  if (lines.empty()) {
    column->addWidget(ui::MyText::bodySmall(QStringLiteral("Sin existencias en otras bodegas"), {.muted = true}));
    return panel;
  }
  for (const WarehouseStockLine& line : lines) {
    auto* row = new QHBoxLayout;
    row->addWidget(ui::MyText::bodySmall(line.bodega, {.maxLines = 1}), 1);
    ui::MyTextOptions right{.fontWeight = 600};
    if (line.sinStock) right.color = kRed;
    row->addWidget(ui::MyText::bodySmall(line.cantidad, right));
    column->addLayout(row);
  }
  return panel;
}

// Asks the controller for the similar products at each build, so the cards are made anew whenever
// the body is.
QWidget* SingleProductScreen::buildSimilar() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  const auto similar = _controller->similarProducts();
  if (similar.empty()) {
    return ui::MyText::bodySmall(QStringLiteral("No hay productos similares disponibles"), {.muted = true});
  }
  auto* strip = new QWidget;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 8);
  row->setSpacing(12);
  // All heights of the strip derive from this one. In a window wider than 600 the picture is 180,
  // the card 250 and the strip 270; at 600 or less they are 140, 210 and 230.
  const int pictureHeight = window()->width() > 600 ? 180 : 140;
  for (const pos::Product& product : similar) {
    auto* card = new QPushButton;
    card->setObjectName(QStringLiteral("similarCard_") + product.producto());
    card->setAccessibleName(product.descripcion());
    card->setFixedWidth(150);
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; border: none; border-radius: 8px; }")
                            .arg(card->objectName(), theme.cardColor.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(productui::picture(product.imageBlob(), product.producto(), 134, pictureHeight, ui::PictureFit::Contain));
    column->addWidget(ui::MyText::bodySmall(product.descripcion(), {.fontWeight = 700, .maxLines = 1}));
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(ui::MyText::bodySmall(QStringLiteral("$") + QString::number(product.precio(), 'f', 2)));
    priceRow->addStretch();
    auto* icon = new QLabel;
    icon->setPixmap(platform::Icons::pixmap(platform::Icons::ChevronForward, 14, theme.colorScheme.onSurfaceVariant));
    priceRow->addWidget(icon);
    column->addLayout(priceRow);
    // Lets clicks on the picture and the texts fall through to the card's button. It has to come
    // after addLayout(priceRow), because the labels of that row become children of the card only
    // then and would otherwise be missed.
    for (QWidget* child : card->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->setFixedHeight(pictureHeight + 70);
    // `product` refers into the local list, which is gone when this function returns, so the click
    // handler needs a copy of its own.
    const pos::Product shown = product;
    connect(card, &QPushButton::clicked, this, [shown] {
      // The new page is created only once a navigator is known to be there, so no page is made
      // that nothing would take.
      if (auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>()) {
        pos::runDetached([](platform::Navigator* nav, QWidget* page) -> QCoro::Task<void> { co_await nav->push(page); }(
                             navigator, new SingleProductScreen(shown)),
                         QStringLiteral("SingleProductScreen.open error: "));
      }
    });
    row->addWidget(card);
  }
  // Takes up the spare width, so that a few cards stay together on the left.
  row->addStretch();
  auto* scroll = productui::scrollArea(strip, Qt::Horizontal);
  scroll->setObjectName(QStringLiteral("similarProducts"));
  // 20 more than a card: 8 for the strip's bottom margin and 12 beyond it.
  scroll->setFixedHeight(pictureHeight + 90);
  return scroll;
}

}  // namespace till
