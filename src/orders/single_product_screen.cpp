/*
 * Builds the detail page of one product and keeps its list of similar products current. The
 * constructor lays out the fixed part once, from the product its controller holds, and leaves an
 * empty slot for the list. `rebuild` fills that slot, first at the end of construction and again
 * at each `changed` from the controller, which follows an attempt to add to the order. A tap on a
 * similar card replaces this page with a new one for that product, so a page never changes its
 * product.
 */
#include "orders/single_product_screen.h"

#include "orders/full_app_screen.h"
#include "orders/page_fill.h"
#include "orders/screen_parts.h"
#include "orders/single_product_controller.h"
#include "orders/status_colors.h"

#include "backend/sync/money_text.h"
#include "backend/sync/sync_log.h"
#include "platform/navigator.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_button.h"
#include "ui/my_container.h"
#include "ui/my_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace orders {

namespace {

// Both cases get the same icon and colours, so a product without a picture and one whose bytes
// cannot be decoded look alike.
ui::PictureLook detailLook() {
  return ui::PictureLook{.missing = platform::Icons::ImageMissing,
                     .broken = platform::Icons::ImageMissing,
                     .missingBackground = QColor(0xEE, 0xEE, 0xEE),
                     .brokenBackground = QColor(0xEE, 0xEE, 0xEE),
                     .missingColor = statusColors::grey(),
                     .brokenColor = statusColors::grey(),
                     .iconShare = 0.25};
}

}  // namespace

// The callback captures nothing, so it does not depend on the page's lifetime. It makes a new
// shell at each call, and the controller calls it only for a back step with nothing to pop.
SingleProductScreen::SingleProductScreen(Product product, QWidget* parent)
    : QWidget(parent),
      _controller(std::make_shared<SingleProductController>(
          std::move(product), [] { return new ShoppingManagerFullApp(FullAppController::Products); })) {
  setObjectName(QStringLiteral("ordersSingleProductScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  fillOrderPage(this, theme);
  // The parameter has been moved from by now, so everything below reads the controller's product.
  // The reference holds as long as `_controller` does.
  const Product& p = _controller->product();
  // The tag carries the product's code, so the pages of two different products register under
  // different keys even while one is taking the other's place.
  platform::ServiceLocator::instance().put<SingleProductController>(
      _controller, {.tag = SingleProductController::tagFor(p), .owner = this});

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  auto* bar = new QWidget();
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 8, 8, 8);
  QToolButton* back = iconButton(platform::Icons::ArrowBack, QStringLiteral("Volver"), QStringLiteral("ordersBack"),
                                 theme.colorScheme.onSurface);
  connect(back, &QToolButton::clicked, this, [this] { _controller->handleBack(); });
  barRow->addWidget(back);
  barRow->addWidget(ui::MyText::titleMedium(p.descripcion, 700,
                                            {.textAlign = Qt::AlignCenter, .maxLines = 1,
                                             .overflow = ui::TextOverflow::ellipsis}),
                    1);
  // As wide as the back button on the other side, so that the centred title sits in the middle of
  // the page and not of the space left over.
  barRow->addSpacing(back->sizeHint().width());
  page->addWidget(bar);

  auto* content = new QWidget();
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 0, 16, 16);
  column->setSpacing(12);
  auto* picture = new ui::PictureView(p.imagenBlob, p.producto, 8, detailLook());
  picture->setObjectName(QStringLiteral("product_image_") + p.descripcion);
  // Only the height is fixed; the width follows the column, and the picture is asked for at
  // whatever size that gives.
  picture->setFixedHeight(250);
  column->addWidget(picture);

  auto* nameRow = new QHBoxLayout();
  nameRow->setSpacing(8);
  auto* name = ui::MyText::titleMedium(p.descripcion, 700, {.maxLines = 1, .overflow = ui::TextOverflow::ellipsis});
  name->setObjectName(QStringLiteral("product_") + p.descripcion);
  nameRow->addWidget(name, 1);
  if (!p.marca.isEmpty()) {
    auto* brand = ui::MyText::labelSmall(p.marca, theme.colorScheme.onPrimary);
    brand->setMaximumWidth(100);
    brand->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;")
                             .arg(theme.colorScheme.primary.name()));
    nameRow->addWidget(brand);
  }
  column->addLayout(nameRow);

  auto* priceRow = new QHBoxLayout();
  // No spacing, because the fraction and discount texts bring their own separators. With precio
  // 12.5, factor 12 and descto 10 the row reads "$12.5000 / $1.04 fracción - 10.0%".
  priceRow->setSpacing(0);
  priceRow->addWidget(ui::MyText::titleMedium(SingleProductController::precioText(p), 700));
  if (const QString fraction = SingleProductController::fraccionText(p); !fraction.isEmpty()) {
    const QColor grey = theme.brightness == ui::Brightness::dark ? QColor(Qt::white) : statusColors::grey();
    priceRow->addWidget(ui::MyText::bodySmall(fraction, {.color = grey}));
  }
  if (const QString discount = SingleProductController::descuentoText(p); !discount.isEmpty()) {
    priceRow->addWidget(ui::MyText::bodyMedium(discount, {.color = statusColors::red(), .fontWeight = 600}));
  }
  priceRow->addStretch(1);
  column->addLayout(priceRow);
  // Red marks a stock of exactly zero; any other amount leaves the colour unset.
  auto* stock = ui::MyText::bodyMedium(p.stockText(), {.color = p.existencia == 0 ? std::optional<QColor>(statusColors::red())
                                                                                  : std::nullopt,
                                                       .maxLines = 2});
  stock->setObjectName(QStringLiteral("ordersProductStock"));
  stock->setWordWrap(true);
  column->addWidget(stock);

  auto* addContent = new QWidget();
  auto* addRow = new QHBoxLayout(addContent);
  addRow->setContentsMargins(0, 0, 0, 0);
  addRow->addStretch(1);
  addRow->addWidget(iconLabel(platform::Icons::CartPlus, 18, theme.colorScheme.onPrimary));
  addRow->addWidget(ui::MyText::labelLarge(QStringLiteral("Agregar a la orden"), {.color = theme.colorScheme.onPrimary}));
  addRow->addStretch(1);
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // handle. The product goes in by value, so the coroutine does not depend on the page for it.
  ui::MyButton* add = ui::MyButton::block(
      theme.colorScheme.primary, addContent, [this] { _controller->addToOrder(_controller->product()); }, 4, 0);
  add->setObjectName(QStringLiteral("ordersAddToOrder"));
  platform::keepClearOfNotices(add);
  add->setAccessibleName(QStringLiteral("Agregar a la orden"));
  column->addWidget(add);

  column->addWidget(ui::MyText::titleMedium(QStringLiteral("Similares con disponibilidad"), 700));
  // This layout stays for the page's whole life and only its contents are exchanged, which keeps
  // the list in its place under the heading.
  _similarSlot = new QVBoxLayout();
  _similarSlot->setContentsMargins(0, 0, 0, 0);
  column->addLayout(_similarSlot);
  column->addStretch(1);

  page->addWidget(scrollOver(content), 1);

  // With the page as receiver, Qt drops the connection when the page goes, so a late signal cannot
  // reach a destroyed slot.
  connect(_controller.get(), &SingleProductController::changed, this, &SingleProductScreen::rebuild);
  rebuild();
}

SingleProductScreen::~SingleProductScreen() = default;

// The old list is cleared before the new one is added; otherwise each add to the order would stack
// another list below the last.
void SingleProductScreen::rebuild() {
  clearLayout(_similarSlot);
  _similarSlot->addWidget(similarProductsList());
}

QWidget* SingleProductScreen::similarProductsList() {
  std::vector<Product> similar;
  // The query runs synchronously and may throw, for instance without an open database. Catching
  // here confines the failure to the slot, so the rest of the page stays usable, and keeps the
  // exception out of Qt's event handling.
  try {
    similar = _controller->similarProducts();
  } catch (...) {
    auto* failure = ui::MyText::bodyMedium(QStringLiteral("Error: ") + backend::failureText(std::current_exception()),
                                           {.color = statusColors::red(), .textAlign = Qt::AlignCenter});
    failure->setObjectName(QStringLiteral("ordersSimilarError"));
    return failure;
  }
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("ordersSimilarProducts"));
  // Without similar products the bare widget goes back before the scroll area is made, so no empty
  // band of 280 pixels stays under the heading.
  if (similar.empty()) return row;
  auto* cards = new QHBoxLayout(row);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(12);
  for (int i = 0; i < static_cast<int>(similar.size()); ++i) cards->addWidget(similarCard(similar[i], i));
  // Takes up the spare width, so that a few cards stay together at the left.
  cards->addStretch(1);
  QScrollArea* scroll = scrollOver(row, Qt::Horizontal);
  scroll->setFixedHeight(280);
  return scroll;
}

QWidget* SingleProductScreen::similarCard(const Product& product, int index) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  // The width is the card's 200 less its padding of 8 on both sides: 200 - 16 = 184.
  column->addWidget(ui::productPicture(product.imagenBlob, product.producto, 184, 140, 6, plainPictureLook(0.4)));
  auto* name = ui::MyText::bodyMedium(product.descripcion, {.fontWeight = 700, .maxLines = 2,
                                                            .overflow = ui::TextOverflow::ellipsis});
  name->setWordWrap(true);
  column->addWidget(name);
  auto* price = new QHBoxLayout();
  // Two decimals here against four in the detail's own price: 12.5 shows as "$12.50" on the card
  // and "$12.5000" above.
  price->addWidget(ui::MyText::bodyMedium(QStringLiteral("$") + backend::fixedText(product.precio, 2)), 1);
  price->addWidget(iconLabel(platform::Icons::ChevronForward, 12, theme.colorScheme.onSurfaceVariant));
  column->addLayout(price);
  column->addStretch(1);
  // The tap handler captures the product by value, since the reference points into a vector that
  // is gone once the list has been built.
  auto* card = new ui::MyContainer(content, {.width = 200,
                                             .paddingAll = 8,
                                             .color = theme.colorScheme.surface,
                                             .borderRadiusAll = 8,
                                             .bordered = true,
                                             .borderColor = theme.dividerColor,
                                             .onTap = [product] {
                                               if (auto* navigator = platform::ServiceLocator::instance()
                                                                         .tryFind<platform::Navigator>()) {
                                                 // Replacing instead of pushing keeps a walk through
                                                 // similar products from piling up pages, so one back
                                                 // step leaves the detail.
                                                 navigator->replace(new SingleProductScreen(product),
                                                                    QStringLiteral("single_product"));
                                               }
                                             }});
  card->setObjectName(QStringLiteral("ordersSimilar%1").arg(index));
  card->setAccessibleName(product.descripcion);
  return card;
}

}  // namespace orders
