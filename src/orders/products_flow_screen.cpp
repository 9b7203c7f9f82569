/*
 * Draws the product page from the state of ProductsFlowController and sends what the user does
 * back to it. Input goes to the controller, its `changed` signal calls `rebuild`, and `rebuild`
 * copies the state into the widgets, so the page keeps no data of its own beyond what it needs to
 * tell what is already shown. Until `initController` has finished, `rebuild` shows a waiting page
 * and touches nothing else. The list takes a second path: `rebuildProducts` decides whether to
 * start over or to append, and `buildRows` adds the rows in timed slices.
 */
#include "orders/products_flow_screen.h"

#include "orders/add_to_order.h"
#include "orders/customer_search_selection.h"
#include "orders/order_controller.h"
#include "orders/order_screen.h"
#include "orders/page_fill.h"
#include "orders/products_flow_controller.h"
#include "orders/screen_parts.h"
#include "orders/session.h"
#include "orders/single_product_screen.h"
#include "orders/status_colors.h"

#include "backend/sync/money_text.h"
#include "platform/navigator.h"
#include "platform/notices.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_container.h"
#include "ui/my_text.h"
#include "ui/thin_scroll_bar.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orders {

namespace {

// The reference the products screen reads the provider container through.
const platform::Provider<bool> kScreenRef("products_flow_screen", [](platform::Ref&) { return true; });

// Rows closer than this to the end of the list ask for the next page.
constexpr int kMoreMargin = 240;
// Room under the last row, so that the floating button covers none.
constexpr int kFloatingButtonRoom = 80;

// The label is both the placeholder and the accessible name, as no separate label widget stands
// beside the field. The field is returned without a parent; the layout it is added to gives it
// one.
QLineEdit* searchField(const QString& objectName, const QString& label, const ui::ThemeData& theme) {
  auto* field = new QLineEdit();
  field->setObjectName(objectName);
  field->setPlaceholderText(label);
  field->setAccessibleName(label);
  field->setMinimumHeight(36);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                      " border-radius: 4px; padding: 2px 8px; }")
                           .arg(theme.colorScheme.surface.name(), theme.colorScheme.onSurface.name(),
                                theme.dividerColor.name()));
  return field;
}

// `content` in the middle of the list's width, with room above and below. A
// text takes the whole width (it centres itself): Qt would give a wrapping
// label a narrower width of its own and break a short text in two.
QWidget* centred(QWidget* content, Qt::Alignment alignment = Qt::AlignHCenter) {
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 32, 0, 32);
  column->addWidget(content, 0, alignment);
  return box;
}

ui::PictureLook listPictureLook() {
  return ui::PictureLook{.missing = platform::Icons::Package,
                     .broken = platform::Icons::ImageMissing,
                     .missingBackground = QColor(0xEE, 0xEE, 0xEE),
                     .brokenBackground = QColor(0xFF, 0xEB, 0xEE),
                     .missingColor = statusColors::grey(),
                     .brokenColor = statusColors::red(),
                     .iconShare = 0.45};
}

}  // namespace

// Both controllers are registered for the whole run and are only pointed to here. The constructor
// builds every fixed widget once; later changes go through `rebuild`, except the title bar and the
// list's content, which are replaced.
ProductsFlowScreen::ProductsFlowScreen(QWidget* parent)
    : QWidget(parent),
      _controller(&ProductsFlowController::registered()),
      _orderController(&OrderController::registered()) {
  setObjectName(QStringLiteral("ordersProductsFlowScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  fillOrderPage(this, theme);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  _states = new QStackedWidget(this);
  outer->addWidget(_states);

  auto* waiting = new QWidget();
  auto* waitingColumn = new QVBoxLayout(waiting);
  waitingColumn->setContentsMargins(0, 0, 0, 0);
  waitingColumn->addWidget(titleBar(QString(), QStringLiteral("Productos"), theme));
  waitingColumn->addStretch(1);
  waitingColumn->addWidget(busyIndicator(160), 0, Qt::AlignHCenter);
  waitingColumn->addStretch(1);
  // The order of the two pages counts: `rebuild` picks them by number, 0 for this waiting page and
  // 1 for the main page added further down.
  _states->addWidget(waiting);

  auto* main = new QWidget();
  auto* page = new QVBoxLayout(main);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  // Kept so that `rebuild` can compare it with the session's company and make a new title bar only
  // when it differs.
  _titleCompany = sessionText("cianomcomp");
  _titleBar = titleBar(_titleCompany, QStringLiteral("Productos"), theme);
  page->addWidget(_titleBar);
  auto* body = new QVBoxLayout();
  body->setContentsMargins(16, 0, 16, 0);
  body->setSpacing(10);
  page->addLayout(body, 1);

  _clienteSection = new CustomerSearchSelection(main);
  body->addWidget(_clienteSection);

  _searchBar = new QWidget(main);
  auto* searchRow = new QHBoxLayout(_searchBar);
  searchRow->setContentsMargins(0, 0, 0, 0);
  searchRow->setSpacing(8);
  _searchField = searchField(QStringLiteral("ordersProductSearch"), QStringLiteral("Buscar producto (código / descripción)"),
                             theme);
  searchRow->addWidget(_searchField, 4);
  _barcodeField = searchField(QStringLiteral("ordersBarcodeField"), QStringLiteral("Código barras"), theme);
  QAction* byCode = _barcodeField->addAction(
      platform::Icons::icon(platform::Icons::ScanBarcode, 18, theme.colorScheme.primary), QLineEdit::TrailingPosition);
  byCode->setToolTip(QStringLiteral("Buscar por código"));
  byCode->setText(QStringLiteral("Buscar por código"));
  // QLineEdit makes a tool button of its own for an added action and does not return it. It is
  // found among the objects tied to the action; the cast skips the line edit, which is one of them
  // too.
  for (QObject* object : byCode->associatedObjects()) {
    if (auto* button = qobject_cast<QToolButton*>(object)) {
      button->setObjectName(QStringLiteral("ordersBarcodeButton"));
      button->setAccessibleName(QStringLiteral("Buscar por código"));
    }
  }
  searchRow->addWidget(_barcodeField, 3);
  body->addWidget(_searchBar);

  _banner = new QLabel(main);
  _banner->setObjectName(QStringLiteral("ordersInfoBanner"));
  _banner->setWordWrap(true);
  // The style sheet takes the alpha from 0 to 255, so the share of 0.1 is first set on a colour
  // and read back as a whole number, about 25.
  QColor bannerBackground = theme.colorScheme.error;
  bannerBackground.setAlphaF(0.1);
  _banner->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); font-weight: 600;"
                                        " padding: 8px 12px; }")
                             .arg(theme.colorScheme.error.name())
                             .arg(bannerBackground.red())
                             .arg(bannerBackground.green())
                             .arg(bannerBackground.blue())
                             .arg(bannerBackground.alpha()));
  body->addWidget(_banner);

  _listScroll = new QScrollArea(main);
  _listScroll->setObjectName(QStringLiteral("ordersProductList"));
  _listScroll->setWidgetResizable(true);
  _listScroll->setFrameShape(QFrame::NoFrame);
  _listScroll->viewport()->setAutoFillBackground(false);
  ui::useThinScrollBar(_listScroll, theme.scaffoldBackgroundColor, theme.colorScheme.onSurface);
  auto* list = new QWidget();
  list->setAutoFillBackground(false);
  _listColumn = new QVBoxLayout(list);
  // The floating button reaches 20 + 56 = 76 pixels up from the bottom of the page, so the room of
  // 80 leaves 4 pixels between it and the last row scrolled to its end.
  _listColumn->setContentsMargins(0, 0, 0, kFloatingButtonRoom);
  _listColumn->setSpacing(0);
  _listScroll->setWidget(list);
  body->addWidget(_listScroll, 1);
  _states->addWidget(main);

  // A direct child of the page and in no layout, so that it can float over the list;
  // `placeFloatingButton` has to position it.
  _orderButton = new QToolButton(this);
  _orderButton->setObjectName(QStringLiteral("ordersGoToOrder"));
  _orderButton->setAccessibleName(QStringLiteral("Ver orden"));
  _orderButton->setToolTip(QStringLiteral("Ver orden"));
  _orderButton->setCursor(Qt::PointingHandCursor);
  _orderButton->setIcon(platform::Icons::icon(platform::Icons::Receipt, 26, Qt::white));
  _orderButton->setIconSize(QSize(26, 26));
  _orderButton->setFixedSize(56, 56);
  platform::keepClearOfNotices(_orderButton);
  // The radius of 28 is half the fixed side of 56, which makes the button a circle; change the two
  // together.
  _orderButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 28px; }")
                                  .arg(statusColors::green().name()));

  // With an interval of 0 the timer fires once the events already waiting are handled, so input
  // and painting get their turn between two slices of rows.
  _rowSlices.setSingleShot(true);
  _rowSlices.setInterval(0);
  connect(&_rowSlices, &QTimer::timeout, this, &ProductsFlowScreen::buildRows);

  connect(_orderButton, &QToolButton::clicked, this, &ProductsFlowScreen::goToOrder);
  connect(_clienteSection, &CustomerSearchSelection::searched, _controller, &ProductsFlowController::buscarClientes);
  // The task returned is dropped here, as with the other controller calls below: a QCoro task
  // starts at once and runs on without being awaited. Its outcome reaches the page through
  // `changed`.
  connect(_clienteSection, &CustomerSearchSelection::clienteSelected, _controller,
          [this](const ClienteInfo& cliente) { _controller->seleccionarCliente(cliente); });
  connect(_searchField, &QLineEdit::textChanged, _controller, &ProductsFlowController::updateSearch);
  // Shared by the icon in the field and the Enter key. The code is passed by value, so the field
  // can be cleared at once for the next one while the lookup still runs.
  const auto scan = [this](const QString& text) {
    _controller->scanBarcode(text.trimmed());
    _barcodeField->clear();
  };
  connect(byCode, &QAction::triggered, this, [this, scan] { scan(_barcodeField->text()); });
  connect(_barcodeField, &QLineEdit::returnPressed, this, [this, scan] { scan(_barcodeField->text()); });
  // With a maximum of 1000, scrolling to 760 or beyond asks for the next page. The signal comes
  // many times on the way down; the controller ignores the calls made while a page is on its way.
  connect(_listScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (value >= _listScroll->verticalScrollBar()->maximum() - kMoreMargin && _controller->hasMoreProductos()) {
      _controller->loadMoreProductos();
    }
  });
  connect(_controller, &ProductsFlowController::changed, this, &ProductsFlowScreen::rebuild);
  connect(_controller, &ProductsFlowController::wasReset, this, [this] {
    // Set before the fields are cleared: clearing the search field reaches the controller through
    // `textChanged`, and a `changed` coming back must find the page waiting rather than draw the
    // state of a reset controller.
    _isInitializing = true;
    _searchField->clear();
    _barcodeField->clear();
    rebuild();
    QPointer<ProductsFlowScreen> self(this);
    // The new preparation starts in a later turn of the event loop, when the code that called
    // `reset` has returned.
    QTimer::singleShot(0, this, [self] {
      if (self) self->initController();
    });
  });
  // `_isInitializing` is still true, so this only shows the waiting page and hides the order
  // button.
  rebuild();
  QPointer<ProductsFlowScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->initController();
  });
}

ProductsFlowScreen::~ProductsFlowScreen() = default;

// The page may be destroyed while the preparation is awaited. The controller is therefore held in
// a local variable, and no member is touched after the wait until `self` is checked.
QCoro::Task<void> ProductsFlowScreen::initController() {
  QPointer<ProductsFlowScreen> self(this);
  ProductsFlowController* controller = _controller;  // lives for the whole run
  auto preparing = controller->prepareForScreen(*_orderController,
                                                platform::Ref(platform::ProviderContainer::root(), kScreenRef));
  co_await std::move(preparing);
  if (!self) co_return;
  // Cleared before `rebuild`, which would otherwise stop at the waiting page. This one call draws
  // everything that changed during the preparation.
  _isInitializing = false;
  rebuild();
}

// Runs on every `changed`, so each step must be cheap, or do nothing, when its part of the state
// is the same.
void ProductsFlowScreen::rebuild() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  _states->setCurrentIndex(_isInitializing ? 0 : 1);
  _orderButton->setVisible(!_isInitializing);
  if (_isInitializing) return;
  if (const QString company = sessionText("cianomcomp"); company != _titleCompany) {
    // Another company (after a switch): the title bar is made anew.
    _titleCompany = company;
    QWidget* title = titleBar(company, QStringLiteral("Productos"), theme);
    // `replaceWidget` hands back the layout item of the old bar, which the caller has to delete.
    // The old bar itself is not deleted by it, hence the `deleteLater` that follows.
    delete _titleBar->parentWidget()->layout()->replaceWidget(_titleBar, title);
    _titleBar->deleteLater();
    _titleBar = title;
  }
  const ProductsFlowController& c = *_controller;
  _clienteSection->setInputs({c.clientesFiltrados(), c.isSearchingClientes(), c.clienteSeleccionado()});
  _searchBar->setVisible(c.clienteSeleccionado().has_value());
  // The trimmed text is compared so that typing is not disturbed: with "tor " in the field and
  // "tor" in the controller nothing is set, and the space before a second word stays. A real
  // difference, such as a search text emptied after a saved order, is written into the field.
  if (_searchField->text().trimmed() != c.searchText()) {
    // Without the blocker, `setText` would emit `textChanged` and send the controller's own text
    // back to it as a new search.
    const QSignalBlocker quiet(_searchField);
    _searchField->setText(c.searchText());
  }
  _banner->setVisible(c.errorMessage().has_value());
  _banner->setText(c.errorMessage().value_or(QString()));
  _banner->setAccessibleName(_banner->text());
  rebuildProducts();
  placeFloatingButton();
}

void ProductsFlowScreen::rebuildProducts() {
  const ProductsFlowController& c = *_controller;
  const auto& products = c.productosFiltrados();
  // The key names what the list shows. A missing customer goes before loading, and loading before
  // an empty result. For rows it holds the customer, the search text and the first product:
  // "rows|C1|tor|P10" stays the same when a second page arrives, while another customer, text or
  // first product gives a new key.
  QString key;
  if (!c.clienteSeleccionado()) {
    key = QStringLiteral("none");
  } else if (c.isLoadingProductos()) {
    key = QStringLiteral("loading");
  } else if (products.empty()) {
    key = QStringLiteral("empty");
  } else {
    key = QStringLiteral("rows|") + c.clienteSeleccionado()->idt + QLatin1Char('|') + c.searchText() +
          QLatin1Char('|') + products.front().producto;
  }
  const int count = static_cast<int>(products.size());
  // Messages and the loading indicator are done when the key is equal. Rows also need the same
  // count: 20 rows built and 40 products listed goes on to append the other 20.
  if (key == _shownKey && (!key.startsWith(QLatin1String("rows|")) || count == _shownRows)) return;

  // Another list is built anew; the next page, or the rest of this one,
  // goes after the rows built.
  if (key != _shownKey || count < _shownRows) {
    // A slice still pending belongs to the old list. Stopping it also lets the check at the end of
    // this method build the first rows of the new list right away.
    _rowSlices.stop();
    clearLayout(_listColumn);
    // Undoes the margins and the minimum height that `showWhole` may have set for a message.
    _listColumn->setContentsMargins(0, 0, 0, kFloatingButtonRoom);
    _listScroll->setMinimumHeight(0);
    _shownRows = 0;
    _shownKey = key;
    if (key == QLatin1String("none") || key == QLatin1String("empty")) {
      const QString text = key == QLatin1String("none") ? QStringLiteral("Seleccione un cliente para ver productos")
                                                         : QStringLiteral("Sin productos para mostrar");
      auto* message = ui::MyText::bodyMedium(text, {.muted = true, .textAlign = Qt::AlignCenter});
      message->setObjectName(QStringLiteral("ordersProductsMessage"));
      showWhole(centred(message, {}));
      return;
    }
    if (key == QLatin1String("loading")) {
      showWhole(centred(busyIndicator(160)));
      return;
    }
    // The closing stretch keeps a short list at the top. It must be there before `buildRows` runs,
    // which inserts everything just ahead of the last item.
    _listColumn->addStretch(1);
  }
  // A pending slice needs no second start: it reads the product list anew when it runs and so
  // includes the rows just added.
  if (!_rowSlices.isActive()) buildRows();
}

// Goes on from `_shownRows`, which is both the count of rows built and the index of the next
// product. A divider goes before each row but the first, so three rows make five widgets and the
// stretch.
void ProductsFlowScreen::buildRows() {
  const auto& products = _controller->productosFiltrados();
  const int count = static_cast<int>(products.size());
  if (!_shownKey.startsWith(QLatin1String("rows|"))) return;
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  QElapsedTimer slice;
  slice.start();
  while (_shownRows < count) {
    // Before the closing stretch.
    if (_shownRows > 0) _listColumn->insertWidget(_listColumn->count() - 1, divider(theme));
    _listColumn->insertWidget(_listColumn->count() - 1, productRow(products[_shownRows], _shownRows));
    ++_shownRows;
    // Checked after a row is built, so each slice adds at least one and the list always gets on.
    // With the budget of 4 ms and rows of 1.5 ms, a slice ends after the third row, at 4.5 ms. A
    // budget of zero gives one row a slice. After the last row the timer is not started again.
    if (_shownRows < count && slice.nsecsElapsed() >= std::chrono::nanoseconds(_rowSliceBudget).count()) {
      _rowSlices.start();
      return;
    }
  }
}

void ProductsFlowScreen::showWhole(QWidget* box) {
  // A message or the loading indicator stands alone in the list: it needs
  // no room under the floating button, and the list keeps at least its
  // height, taking it from the customer box above (whose result list then
  // shows fewer entries), so that it is never cut.
  _listColumn->setContentsMargins(0, 0, 0, 0);
  _listColumn->addWidget(box);
  _listColumn->addStretch(1);
  // The size hint includes the margins of 32 above and below set by `centred`: a message 20 pixels
  // high asks for 84.
  _listScroll->setMinimumHeight(box->sizeHint().height());
}

// `index` only goes into the object names of the row and its button; the content comes from
// `product` alone.
QWidget* ProductsFlowScreen::productRow(const Product& product, int index) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(ui::productPicture(product.imagenBlob, product.producto, kPictureSide, kPictureSide, 8, listPictureLook()), 0,
                 Qt::AlignTop);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  // The brand is cut to 11 characters, so "HERRAMIENTAS" is shown as "HERRAMIENTA".
  auto* title = ui::MyText::titleSmall(product.descripcion + QStringLiteral(" - ") + product.marca.left(11), 700,
                                       {.maxLines = 2, .overflow = ui::TextOverflow::ellipsis});
  title->setWordWrap(true);
  texts->addWidget(title);
  auto* priceRow = new QHBoxLayout();
  priceRow->setSpacing(8);
  priceRow->addWidget(ui::MyText::bodyMedium(QStringLiteral("$") + backend::fixedText(product.precio, 2), {.fontWeight = 600}));
  if (product.descto > 0) {
    priceRow->addWidget(ui::MyText::bodySmall(QStringLiteral("Dscto: ") + backend::fixedText(product.descto, 2) +
                                                  QLatin1Char('%'),
                                              {.xMuted = true}));
  }
  priceRow->addStretch(1);
  texts->addLayout(priceRow);
  auto* stockRow = new QHBoxLayout();
  stockRow->setSpacing(4);
  stockRow->addWidget(ui::MyText::bodySmall(QStringLiteral("Stock: ") + backend::fixedText(product.existencia, 2) +
                                            QLatin1Char(' ') + product.medida));
  stockRow->addStretch(1);
  stockRow->addWidget(ui::MyText::bodySmall(QStringLiteral("IVA: "), {.xMuted = true}));
  // Only an exact capital "S" counts as taxed; an empty or different value shows the cross.
  const bool taxed = product.impuesto == QLatin1String("S");
  QLabel* tax = iconLabel(taxed ? platform::Icons::Check : platform::Icons::Close, 14,
                          taxed ? statusColors::green() : statusColors::red());
  // The icon tells its meaning by shape and colour alone, so the words are given to screen
  // readers.
  tax->setAccessibleName(taxed ? QStringLiteral("Con IVA") : QStringLiteral("Sin IVA"));
  stockRow->addWidget(tax);
  texts->addLayout(stockRow);
  row->addLayout(texts, 1);

  QToolButton* add = iconButton(platform::Icons::CartPlus, QStringLiteral("Agregar a la orden"),
                                QStringLiteral("ordersAddProduct%1").arg(index), theme.colorScheme.primary, 22);
  // A copy for both handlers below: `product` refers to an element of the controller's list, which
  // may be replaced while the row still stands.
  const Product shown = product;
  connect(add, &QToolButton::clicked, this, [shown] { addToOrder(shown); });
  row->addWidget(add, 0, Qt::AlignVCenter);

  auto* box = new ui::MyContainer(content, {.padding = QMargins(4, 8, 4, 8),
                                            .color = QColor(Qt::transparent),
                                            .enableBorderRadius = false,
                                            .onTap = [this, shown] { openProduct(shown); }});
  box->setObjectName(QStringLiteral("ordersProductRow%1").arg(index));
  box->setAccessibleName(product.descripcion);
  return box;
}

void ProductsFlowScreen::goToOrder() {
  // The screen is created only once a navigator is found; without one the click does nothing.
  if (auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>()) {
    navigator->push(new OrderScreen(), QStringLiteral("order_screen"));
  }
}

void ProductsFlowScreen::openProduct(const Product& product) {
  if (auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>()) {
    navigator->push(new SingleProductScreen(product), QStringLiteral("single_product"));
  }
}

void ProductsFlowScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFloatingButton();
}

// In a page of 400 by 700 the button's corner goes to 324, 624, which leaves 20 pixels to the
// right and below. It depends on the page's size, so it is called on each resize as well as from
// `rebuild`; raising it keeps it above the stacked pages.
void ProductsFlowScreen::placeFloatingButton() {
  _orderButton->move(width() - _orderButton->width() - 20, height() - _orderButton->height() - 20);
  _orderButton->raise();
}

}  // namespace orders
