/*
 * Builds the search page once and then keeps it in step with its controller. Typing, chips,
 * sliders and buttons call the controller, and its changed signal leads back to rebuild(), which
 * picks spinner or body, restarts the grid if its cards are out of date and refreshes the drawer.
 * The grid fills in slices continued by a timer, and a round number drops the slices of an older
 * grid. A rebuild that can't run yet leaves _stale set for showEvent or eventFilter to pick up.
 */
#include "till/products/search_screen.h"

#include "db/app_database.h"
#include "platform/navigator.h"
#include "platform/service_locator.h"
#include "pos/detached_task.h"
#include "pos/product.h"
#include "pos/screen_parts.h"
#include "till/page_style.h"
#include "till/products/product_widgets.h"
#include "till/products/search_controller.h"
#include "till/products/single_product_screen.h"
#include "ui/app_theme.h"
#include "ui/my_text.h"

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace till {

namespace {

constexpr int kDrawerWidth = 300;
// Top of both price sliders. A larger price in the controller's range is clamped on the slider,
// while the label still shows it in full.
constexpr int kPriceMax = 10000;
constexpr int kGap = 20;
// The time one slice of cards may take (a card past it at most).
constexpr qint64 kCardSliceNs = 4'000'000;

// Cuts the decimals off without rounding: 799.9 gives "799".
QString wholeNumber(double v) { return QString::number(qint64(std::trunc(v))); }

// Lets presses on a card's content reach the card.
void passThrough(QWidget* w) { w->setAttribute(Qt::WA_TransparentForMouseEvents); }

QPushButton* textButton(const QString& text, const QString& name, const QColor& background, const QColor& foreground) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  // The background is written with its alpha (HexArgb) because a caller passes Qt::transparent;
  // the plain name() drops the alpha and would paint that button black.
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                       " padding: 10px 16px; font-weight: 600; }")
                            .arg(background.name(QColor::HexArgb), foreground.name()));
  return button;
}

}  // namespace

// The order matters: the widgets and the drawer exist before the controller is connected, since
// rebuild() and the fade handler use them without null checks. The closing rebuild() normally
// finds the screen not yet visible and just marks it stale, so the first real build comes with
// showEvent.
SearchScreen::SearchScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("searchScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  fillPage(this, theme);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  _spinner = ui::MyText::bodyLarge(QStringLiteral("Cargando..."), {.muted = true, .textAlign = Qt::AlignCenter});
  _spinner->setObjectName(QStringLiteral("searchLoading"));
  outer->addWidget(_spinner, 1);

  _body = new QWidget(this);
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(16, 16, 16, 0);
  column->setSpacing(12);

  auto* top = new QHBoxLayout;
  _searchField = new QLineEdit(_body);
  _searchField->setObjectName(QStringLiteral("searchField"));
  _searchField->setPlaceholderText(QStringLiteral("Busca tu producto ..."));
  _searchField->setAccessibleName(QStringLiteral("Busca tu producto ..."));
  _searchField->addAction(platform::Icons::icon(platform::Icons::Search, 18, theme.colorScheme.onSurface),
                          QLineEdit::LeadingPosition);
  _searchField->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 8px; padding: 10px; }")
                                  .arg(theme.cardColor.name()));
  top->addWidget(_searchField, 1);
  const QColor filterBack = theme.colorScheme.primaryContainer.isValid() ? theme.colorScheme.primaryContainer
                                                                         : theme.colorScheme.primary;
  auto* filter = productui::iconButton(platform::Icons::Filter, theme.colorScheme.onPrimaryContainer,
                                       QStringLiteral("searchFilterButton"), QStringLiteral("Filtros"));
  filter->setAutoRaise(false);
  filter->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; padding: 8px; }")
                            .arg(filterBack.name()));
  top->addWidget(filter);
  column->addLayout(top);

  _gridHolder = new QWidget;
  _grid = new QGridLayout(_gridHolder);
  _grid->setContentsMargins(0, 0, 0, 16);
  _grid->setSpacing(kGap);
  _grid->setAlignment(Qt::AlignTop);
  _fade = new QGraphicsOpacityEffect(_gridHolder);
  _gridHolder->setGraphicsEffect(_fade);
  auto* scroll = productui::scrollArea(_gridHolder, Qt::Vertical);
  scroll->setObjectName(QStringLiteral("searchResults"));
  column->addWidget(scroll, 1);
  outer->addWidget(_body, 1);

  // The drawer lies over the grid at the right edge (placed by resizeEvent).
  _drawer = buildDrawer();

  auto& locator = platform::ServiceLocator::instance();
  // Without a database there is no controller: rebuild() treats that as loading, so the spinner
  // stays, and the input handlers do nothing.
  if (auto* database = locator.tryFind<db::AppDatabase>()) {
    auto made = std::make_shared<SearchController>(*database);
    made->setProductOpener([](const pos::Product& product) {
      if (auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>()) {
        // The navigator and the page are passed as parameters, not captured: parameters are copied
        // into the coroutine's frame, while captures would live in a temporary lambda that is gone
        // once push() suspends.
        pos::runDetached([](platform::Navigator* nav, QWidget* page) -> QCoro::Task<void> {
          co_await nav->push(page);
        }(navigator, new SingleProductScreen(product)), QStringLiteral("SearchScreen.goToProductScreen error: "));
      }
    });
    // Done before changed is connected, so a signal sent from here doesn't reach the screen; the
    // rebuild() at the end of the constructor covers it.
    made->setProducts(std::nullopt);
    connect(made.get(), &SearchController::changed, this, &SearchScreen::rebuild);
    _controller = made;
    locator.put<SearchController>(made, {.tag = QString::fromLatin1(SearchController::kTag), .owner = this});
    if (QVariantAnimation* fade = _controller->fadeAnimation()) {
      connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _fade->setOpacity(v.toDouble()); });
    }
  }

  connect(_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (_controller) _controller->onSearchChanged(text);
  });
  connect(filter, &QToolButton::clicked, this, [this] {
    if (_controller) _controller->openEndDrawer();
  });
  rebuild();
}

// The controller is shared with the locator and may outlive this screen, so its signals are cut
// off before the members they reach are destroyed.
SearchScreen::~SearchScreen() {
  if (_controller) disconnect(_controller.get(), nullptr, this, nullptr);
}

// Creates the fixed frame of the drawer once, and sets _chipsColumn, _rangeLabel and the two
// sliders on the way. The chips, the count text, the range text and the slider positions are left
// empty here; rebuildDrawer() fills them from the controller.
QWidget* SearchScreen::buildDrawer() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  const QColor primary = theme.colorScheme.primary;
  auto* drawer = new QFrame(this);
  drawer->setObjectName(QStringLiteral("searchFilterDrawer"));
  drawer->setAttribute(Qt::WA_StyledBackground);
  drawer->setStyleSheet(QStringLiteral("#searchFilterDrawer { background: %1; border-top-left-radius: 8px;"
                                       " border-bottom-left-radius: 8px; border-left: 1px solid %2; }")
                            .arg(theme.scaffoldBackgroundColor.name(), theme.dividerColor.name()));
  auto* column = new QVBoxLayout(drawer);
  column->setContentsMargins(0, 0, 0, 12);
  column->setSpacing(8);

  auto* header = new QFrame;
  header->setObjectName(QStringLiteral("searchDrawerHeader"));
  header->setStyleSheet(QStringLiteral("#searchDrawerHeader { background: %1; border-top-left-radius: 8px; }").arg(primary.name()));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(12, 12, 8, 12);
  headerRow->addStretch();
  headerRow->addWidget(ui::MyText::titleMedium(QStringLiteral("Filtros por"), 700,
                                               {.color = theme.colorScheme.onPrimary, .textAlign = Qt::AlignCenter}));
  headerRow->addStretch();
  auto* close = productui::iconButton(platform::Icons::Close, theme.colorScheme.onPrimary,
                                      QStringLiteral("searchDrawerClose"), QStringLiteral("Cerrar filtros"));
  headerRow->addWidget(close);
  column->addWidget(header);

  auto* content = new QWidget;
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(16, 8, 16, 8);
  list->setSpacing(10);
  auto* classesRow = new QHBoxLayout;
  classesRow->addWidget(ui::MyText::bodyMedium(QStringLiteral("Clases"), {.fontWeight = 600}));
  classesRow->addStretch();
  auto* count = new QPushButton;
  count->setObjectName(QStringLiteral("searchClearClasses"));
  count->setFlat(true);
  count->setCursor(Qt::PointingHandCursor);
  count->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-size: 11px; }")
                           .arg(theme.colorScheme.onSurfaceVariant.name()));
  classesRow->addWidget(count);
  list->addLayout(classesRow);
  _chipsColumn = new QVBoxLayout;
  _chipsColumn->setSpacing(6);
  list->addLayout(_chipsColumn);

  auto* priceRow = new QHBoxLayout;
  priceRow->addWidget(ui::MyText::bodyMedium(QStringLiteral("Precio"), {.fontWeight = 600}));
  priceRow->addStretch();
  _rangeLabel = new QLabel;
  _rangeLabel->setObjectName(QStringLiteral("searchPriceRange"));
  _rangeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(primary.name()));
  priceRow->addWidget(_rangeLabel);
  list->addLayout(priceRow);
  auto makeSlider = [&](const QString& name, const QString& label) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name);
    slider->setAccessibleName(label);
    slider->setRange(0, kPriceMax);
    list->addWidget(slider);
    return slider;
  };
  _fromSlider = makeSlider(QStringLiteral("searchPriceFrom"), QStringLiteral("Precio mínimo"));
  _toSlider = makeSlider(QStringLiteral("searchPriceTo"), QStringLiteral("Precio máximo"));
  list->addStretch();

  column->addWidget(productui::scrollArea(content, Qt::Vertical), 1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(16, 0, 16, 0);
  auto* clear = textButton(QStringLiteral("Limpiar"), QStringLiteral("searchDrawerClear"), Qt::transparent, primary);
  auto* apply = textButton(QStringLiteral("Aplicar"), QStringLiteral("searchDrawerApply"), primary, theme.colorScheme.onPrimary);
  buttons->addWidget(clear, 1);
  buttons->addWidget(apply, 1);
  column->addLayout(buttons);

  for (QAbstractButton* b : {static_cast<QAbstractButton*>(close), static_cast<QAbstractButton*>(clear),
                             static_cast<QAbstractButton*>(apply)}) {
    connect(b, &QAbstractButton::clicked, this, [this] {
      if (_controller) _controller->closeEndDrawer();
    });
  }
  connect(count, &QPushButton::clicked, this, [this] {
    if (_controller) _controller->clearChoices();
  });
  // The upper bound is raised to the lower one when the sliders cross, so the controller never
  // gets an inverted range from here: "from" at 500 and "to" at 300 are sent as 500 and 500.
  auto moved = [this] {
    if (!_controller) return;
    _controller->onChangePriceRange(_fromSlider->value(), std::max(_fromSlider->value(), _toSlider->value()));
  };
  connect(_fromSlider, &QSlider::valueChanged, this, moved);
  connect(_toSlider, &QSlider::valueChanged, this, moved);
  return drawer;
}

// Brings the whole screen up to date, and is cheap to call often: the cards are left alone unless
// their version or width differs. Getting past the first test also clears _stale, so one run
// settles however many changes came in the meantime.
void SearchScreen::rebuild() {
  // A hidden tab (or one whose card is held down) waits: it rebuilds when it
  // shows (or when the card is let go).
  _stale = !isVisible() || cardHeld();
  if (_stale) return;
  // A missing controller counts as loading. The lines below rely on this: they use _controller
  // without a check once loading is false.
  const bool loading = !_controller || _controller->isLoading();
  _spinner->setVisible(loading);
  _body->setVisible(!loading);
  _drawer->setVisible(!loading && _controller->isDrawerOpen());
  if (loading) return;
  placeDrawer();
  // Opacity otherwise follows the animation's valueChanged, so a fade already at its end is
  // applied by hand here.
  if (_controller->fadeValue() >= 1.0) _fade->setOpacity(1.0);
  // The width is part of the test because a card's picture and height are fixed when it is built.
  // The drawer has no version to compare and is rebuilt on each pass.
  if (_controller->productsVersion() != _builtVersion || cardWidth() != _builtWidth) rebuildGrid();
  rebuildDrawer();
}

// Installed on the cards by buildCard(). It just watches: the event goes on to the card, so the
// click still happens.
bool SearchScreen::eventFilter(QObject* watched, QEvent* event) {
  // A card let go, on it or away from it: what came while it was held, once
  // its click (if any) is done.
  if (event->type() == QEvent::MouseButtonRelease && _stale) {
    // A filter sees the release before the card does, so isDown() is still true here and a direct
    // rebuild() would stop at cardHeld() again. The queued call runs after the card has handled
    // the release and sent its click.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Checked again, as another rebuild may have run between the release and this call.
          if (_stale) rebuild();
        },
        Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

// Qt marks the widget visible before it sends this event, so isVisible() already holds when
// rebuild() tests it.
void SearchScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_stale) rebuild();
}

// Looks through the cards now in the grid. The "Sin productos" label is no button, so the cast
// skips it.
bool SearchScreen::cardHeld() const {
  for (int i = 0; i < _grid->count(); ++i) {
    const auto* card = qobject_cast<const QAbstractButton*>(_grid->itemAt(i)->widget());
    if (card && card->isDown()) return true;
  }
  return false;
}

// Width of one of two equal columns. A screen 1000 wide leaves 952, less the gap 932, so a card
// gets 466; below 288 the floor of 240 applies and cards stay at 110.
int SearchScreen::cardWidth() const {
  // The screen's width less the side margins and the scroll bar: the grid's
  // own width lags behind the screen's while a resize is laid out.
  const int available = std::max(240, width() - 32 - 16);
  return (available - kGap) / 2;
}

// The drawer is in no layout, so its place is set by hand: 300 wide at the right edge, or the full
// width on a narrower screen (280 wide gives x = 0, w = 280). Raising it keeps it over the grid.
void SearchScreen::placeDrawer() {
  const int w = std::min(kDrawerWidth, width());
  _drawer->setGeometry(width() - w, 0, w, height());
  _drawer->raise();
}

void SearchScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeDrawer();
  // Compares card widths, not screen widths: a change of height, or going from 1000 to 1001 wide
  // (466 both times), keeps the cards. While the screen is hidden or a card is held, rebuild()
  // turns this into a stale mark.
  if (_controller && !_controller->isLoading() && cardWidth() != _builtWidth) rebuild();
}

// Empties the grid and starts a new build round. The caller must have checked that a controller
// exists and that no card is held, because the old cards go away here.
void SearchScreen::rebuildGrid() {
  // takeAt() hands over the layout item but not its widget, so both are disposed of. The widget is
  // hidden at once, to leave the page before the new cards come, and deleted later, in case one of
  // its own events is still being handled.
  while (QLayoutItem* item = _grid->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Version and width are recorded before the first card is built. Otherwise a rebuild() that
  // comes between two slices would find a difference and start the grid over each time.
  _builtVersion = _controller->productsVersion();
  _builtWidth = cardWidth();
  _cardsBuilt = 0;
  _building = true;
  // Timers still pending from an earlier round carry the old number and stop at the first test of
  // buildCards().
  ++_buildRound;
  buildCards(_buildRound);
}

void SearchScreen::buildCards(quint64 round) {
  // A newer round took over, or the cards changed under this one (it
  // rebuilds when it shows).
  if (round != _buildRound || !_building) return;
  // Fetched anew for each slice, since the controller may have replaced its products between
  // frames and a kept pointer would dangle. If the version has moved on, this is null, the count
  // becomes 0 and the round ends with the cards it has; the next rebuild() sees the other version
  // and starts a new one.
  const std::vector<pos::Product>* products =
      _controller->productsVersion() == _builtVersion && _controller->products() ? &*_controller->products() : nullptr;
  const int count = products ? int(products->size()) : 0;
  QElapsedTimer slice;
  slice.start();
  while (_cardsBuilt < count && (slice.nsecsElapsed() < kCardSliceNs || slice.nsecsElapsed() == 0)) {
    QWidget* card = buildCard((*products)[size_t(_cardsBuilt)], _builtWidth);
    // Filled row by row: card 0 goes to row 0, column 0, and card 5 to row 2, column 1.
    _grid->addWidget(card, _cardsBuilt / 2, _cardsBuilt % 2);
    card->show();
    ++_cardsBuilt;
  }
  // _building stays true across the pause, so isBuilding() covers the gaps between slices. The
  // timer has this screen as its context and is dropped if the screen is destroyed first.
  if (_cardsBuilt < count) {
    // The rest after the next frame: the window is never held for all the cards.
    QTimer::singleShot(0, this, [this, round] { buildCards(round); });
    return;
  }
  _building = false;
  // The notice needs a product list that is present and empty; a null list, from a changed version
  // or no result yet, leaves the grid without it. It spans both columns.
  if (products && count == 0) {
    _grid->addWidget(ui::MyText::bodyMedium(QStringLiteral("Sin productos"), {.muted = true, .textAlign = Qt::AlignCenter}),
                     0, 0, 1, 2);
  }
}

// Builds one card as a push button with labels laid out inside it. The width serves for sizing the
// picture, the badge and the height; the column of the grid sets the card's actual width.
QWidget* SearchScreen::buildCard(const pos::Product& product, int width) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  const QColor primary = theme.colorScheme.primary;
  auto* card = new QPushButton;
  card->setObjectName(QStringLiteral("productCard_") + product.producto());
  card->setAccessibleName(product.descripcion());
  card->setCursor(Qt::PointingHandCursor);
  card->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; border: none; border-radius: 12px; text-align: left; }")
                          .arg(card->objectName(), theme.cardColor.name()));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(6);
  // The 20 is the column's left and right margin of 10 each: a card of 466 gets a picture 446
  // wide, and never less than 60.
  QWidget* picture = productui::picture(product.imageBlob(), product.producto(), std::max(60, width - 20), 120);
  column->addWidget(picture);
  auto* description = ui::MyText::bodyMedium(product.descripcion(), {.fontWeight = 600, .maxLines = 2});
  column->addWidget(description);
  // Four decimals, then the stock text in parentheses: a price of 12.5 starts as "$12.5000 (".
  auto* price = ui::MyText::bodyMedium(QStringLiteral("$") + QString::number(product.precio(), 'f', 4) + QStringLiteral(" (") +
                                           product.stockDescripcion() + QLatin1Char(')'),
                                       {.color = primary, .fontWeight = 700, .maxLines = 1});
  price->setObjectName(QStringLiteral("productCardPrice"));
  column->addWidget(price);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(productui::badge(product.marca(), primary, theme.colorScheme.onPrimary, width - 60));
  bottom->addStretch();
  auto* more = new QLabel;
  more->setPixmap(platform::Icons::pixmap(platform::Icons::ChevronForward, 16, theme.colorScheme.onSurfaceVariant));
  bottom->addWidget(more);
  column->addLayout(bottom);
  // Must come after addLayout(bottom): widgets in a nested layout become children of the card when
  // that layout is attached, and findChildren() would miss the badge and the arrow before then. A
  // child that took the mouse would keep the press from the button.
  for (QWidget* child : card->findChildren<QWidget*>()) passThrough(child);
  // The card's height follows from the width-to-height ratio of the grid.
  card->setFixedHeight(int(width / SearchController::findAspectRatio(2.0 * width + 58.0)));
  // A copy, because product refers into the controller's list, which can be replaced while this
  // card still stands, for example while it is held down.
  const pos::Product shown = product;
  connect(card, &QPushButton::clicked, this, [this, shown] {
    if (_controller) _controller->goToProductScreen(shown);
  });
  card->installEventFilter(this);  // its release

  return card;
}

void SearchScreen::rebuildDrawer() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  const QColor primary = theme.colorScheme.primary;
  // This can run inside the toggled signal of one of these chips, through the controller's change,
  // so the old ones are hidden now and deleted once control is back in the event loop.
  if (_chips) {
    _chips->hide();
    _chips->deleteLater();
  }
  _chips = new QWidget;
  auto* grid = new QGridLayout(_chips);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(6);
  const QStringList& selected = _controller->selectedChoices();
  int i = 0;
  for (const QString& clase : _controller->categories()) {
    const bool isSelected = selected.contains(clase);
    auto* chip = new QPushButton(clase);
    chip->setObjectName(QStringLiteral("classChip_") + clase);
    chip->setAccessibleName(clase);
    chip->setCheckable(true);
    // Set before toggled is connected below, so showing the current choice isn't taken for a
    // user's toggle.
    chip->setChecked(isSelected);
    chip->setCursor(Qt::PointingHandCursor);
    if (isSelected) {
      // The primary colour at alpha 40 of 255, about 16%, tints the chip; HexArgb below carries
      // that alpha into the style sheet.
      QColor light = primary;
      light.setAlpha(40);
      chip->setIcon(platform::Icons::icon(platform::Icons::Check, 14, QColor(0x1e, 0x88, 0xe5)));
      chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; border-radius: 14px;"
                                         " padding: 5px 10px; }")
                              .arg(light.name(QColor::HexArgb), primary.name()));
    } else {
      chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px;"
                                         " padding: 5px 10px; }")
                              .arg(theme.cardColor.name(), theme.colorScheme.onSurface.name(), theme.dividerColor.name()));
    }
    // toggled, not clicked: a chip toggled through the accessibility
    // interface filters as a click does.
    connect(chip, &QPushButton::toggled, this, [this, clase](bool checked) {
      // Acts just on a real difference, so a class the controller already has isn't added twice,
      // nor a missing one removed.
      if (!_controller || checked == _controller->selectedChoices().contains(clase)) return;
      if (checked) _controller->addChoice(clase);
      else _controller->removeChoice(clase);
    });
    grid->addWidget(chip, i / 2, i % 2);
    ++i;
  }
  _chipsColumn->addWidget(_chips);
  _chips->show();

  // Found by the object name given in buildDrawer(). The two names must stay equal: the result is
  // used without a null check.
  auto* count = _drawer->findChild<QPushButton*>(QStringLiteral("searchClearClasses"));
  const QString countText = QString::number(selected.size()) + QStringLiteral(" Seleccionadas");
  count->setText(countText);
  count->setAccessibleName(countText);
  const auto [from, to] = _controller->priceRange();
  _rangeLabel->setText(QStringLiteral("$") + wholeNumber(from) + QStringLiteral(" - $") + wholeNumber(to));
  // Without the blockers, setting the first slider would send a half-updated range. With the
  // sliders at 0 and 100 and a new range of 200 to 800, setValue(200) would report 200 to 200 and
  // overwrite the 800. They hold until the end of the function, past both calls.
  const QSignalBlocker blockFrom(_fromSlider);
  const QSignalBlocker blockTo(_toSlider);
  _fromSlider->setValue(int(from));
  _toSlider->setValue(int(to));
}

}  // namespace till
