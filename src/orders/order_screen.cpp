/*
 * Shows the order being taken, arranged by window size, and lets the user save it. A change
 * signalled by the order or by the screen controller leads to `rebuild`, which makes the title and
 * the bottom bar anew and then either refreshes the body or, when the layout, the permission or
 * the lines differ, replaces it through `buildBody`. Keeping the body where possible keeps the
 * focus and half-typed text in its fields. The changing parts of the body sit in slots, small
 * layouts that `refreshSlots` clears and fills. Once the order is saved, `rebuild` only disables
 * what is on screen.
 */
#include "orders/order_screen.h"

#include "orders/order_screen_controller.h"
#include "orders/order_sheets.h"
#include "orders/page_fill.h"
#include "orders/products_flow_controller.h"
#include "orders/screen_parts.h"
#include "orders/status_colors.h"

#include "backend/sync/money_text.h"
#include "platform/notices.h"
#include "ui/app_theme.h"
#include "ui/my_button.h"
#include "ui/my_card.h"
#include "ui/my_container.h"
#include "ui/my_text.h"
#include "ui/pop_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orders {

namespace {


// Adds an empty layout that holds a place between its neighbours. Its content can then be cleared
// and made again without working out where in the column it belongs.
QVBoxLayout* slot(QVBoxLayout* into) {
  auto* slot = new QVBoxLayout();
  slot->setContentsMargins(0, 0, 0, 0);
  slot->setSpacing(0);
  into->addLayout(slot);
  return slot;
}

QWidget* totalRow(const QString& label, double amount, bool isBold = false) {
  auto* row = new QWidget();
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  const int weight = isBold ? 700 : 500;
  line->addWidget(ui::MyText::bodyMedium(label, {.fontWeight = weight}), 1);
  line->addWidget(ui::MyText::bodyMedium(QStringLiteral("$") + backend::fixedText(amount, 2), {.fontWeight = weight}));
  return row;
}

// A circular button of the narrow bottom bar.
QToolButton* circleButton(platform::IconGlyph glyph, const QString& name, const QString& objectName,
                          const QColor& background, const QColor& iconColor) {
  QToolButton* button = iconButton(glyph, name, objectName, iconColor, 24);
  button->setAutoRaise(false);
  button->setFixedSize(52, 52);
  // The radius of 26 is half the fixed side of 52, which gives the circle. A disabled button turns
  // grey whatever its background was.
  button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 26px; }"
                                       " QToolButton:disabled { background: %3; border-color: %3; }")
                            .arg(background.name(), background.darker(110).name(), statusColors::grey().name()));
  return button;
}

}  // namespace

// Width decides first: 500 × 300 is narrow although it is wider than high. Above 600, 900 × 700 is
// landscape and 700 × 900 portrait; a square such as 800 × 800 counts as portrait.
OrderLayout OrderScreen::layoutFor(const QSize& size) {
  if (size.width() <= 600) return OrderLayout::narrow;
  return size.width() > size.height() ? OrderLayout::wideLandscape : OrderLayout::widePortrait;
}

// The order of steps matters. The screen controller must exist before `rebuild` asks it for its
// state, and the page needs a placeholder `_body` because `buildBody` replaces an existing widget.
// `open` comes last, so that changes it signals find the connections made and the page built.
OrderScreen::OrderScreen(QWidget* parent)
    : QWidget(parent), _order(OrderController::registered()), _flow(ProductsFlowController::registered()) {
  setObjectName(QStringLiteral("ordersOrderScreen"));
  _screen = std::make_unique<OrderScreenController>(_order, _flow, this);
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  fillOrderPage(this, theme);
  _page = new QVBoxLayout(this);
  _page->setContentsMargins(0, 0, 0, 0);
  _page->setSpacing(0);
  _titleSlot = slot(_page);
  _body = new QWidget(this);
  _page->addWidget(_body, 1);
  _bottomSlot = slot(_page);
  _kind = layoutFor(size());
  connect(&_order, &OrderController::changed, this, &OrderScreen::rebuild);
  connect(_screen.get(), &OrderScreenController::changed, this, &OrderScreen::rebuild);
  rebuild();
  _screen->open();
}

OrderScreen::~OrderScreen() {
  // The dialog was created on `window()`, which can outlive this screen, so it would otherwise
  // stay behind when the user leaves during a save.
  if (_savingDialog) delete _savingDialog;
}

void OrderScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Within one layout Qt's own layouts follow the new size; only crossing into another one needs a
  // new body.
  if (layoutFor(event->size()) != _kind) rebuild();
}

// Brings the whole page in line with the order and the controller. It can run at any change, so it
// must leave alone the widgets the user may be typing in, unless the body really has to be
// replaced.
void OrderScreen::rebuild() {
  // Stands before the early return so that the progress dialog is also taken down when the save
  // has succeeded.
  showSaving();
  // A stored order stays on screen as it was saved, closed, until the screen
  // leaves: the order model already holds the next order.
  if (_screen->isSaved()) {
    showClosed();
    return;
  }
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const OrderLayout kind = layoutFor(size());
  const std::vector<OrderController::LinePtr> lines = _order.lines();

  clearLayout(_titleSlot);
  auto* title = new QWidget();
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(8, 8, 8, 8);
  titleRow->setSpacing(8);
  QToolButton* back = iconButton(platform::Icons::ArrowBack, QStringLiteral("Volver"), QStringLiteral("ordersBack"),
                                 theme.colorScheme.onSurface);
  connect(back, &QToolButton::clicked, this, [this] { ui::popScreen(this); });
  titleRow->addWidget(back);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(0);
  titles->addWidget(ui::MyText::titleMedium(
      QStringLiteral("Orden actual (") + OrderScreenController::empresaNombre() + QLatin1Char(')'), 700,
      {.maxLines = 1, .overflow = ui::TextOverflow::ellipsis}));
  if (!lines.empty()) {
    titles->addWidget(ui::MyText::bodySmall(QString::number(lines.size()) + QStringLiteral(" items"), {.muted = true}));
  }
  titleRow->addLayout(titles, 1);
  QToolButton* clear = iconButton(platform::Icons::Delete, QStringLiteral("Vaciar orden"),
                                  QStringLiteral("ordersClearOrder"), theme.colorScheme.error);
  connect(clear, &QToolButton::clicked, this, [this] { _order.clearOrder(); });
  titleRow->addWidget(clear);
  // Kept so that `showClosed` can disable it; the back button beside it stays usable on a closed
  // order.
  _clearButton = clear;
  _titleSlot->addWidget(title);

  // The lines are compared as pointers, in order. A new quantity or discount on the same line
  // objects keeps the cards and goes to `refreshSlots`; a line added, removed or moved needs new
  // cards. `_kind` still holds the layout of the present body here, which is why it is assigned
  // only inside the branch.
  if (!_built || kind != _kind || _order.permisosDescuentos() != _builtPermission || lines != _builtLines) {
    _kind = kind;
    buildBody();
  } else {
    refreshSlots();
  }

  clearLayout(_bottomSlot);
  _bottomBar = bottomBar();
  // `bottomBar` returns null where the landscape panel already has the save button.
  if (_bottomBar) _bottomSlot->addWidget(_bottomBar);
  // The title and the bar were just made and start out enabled, so the closed state has to be
  // applied to them again, after they exist.
  showClosed();

  // After the frame: the customer's tax data again while the rate is 0 (once per customer and order).
  QPointer<OrderScreen> self(this);
  // Run from the event loop, so that a change signalled during the call starts a rebuild of its
  // own instead of one nested in this.
  QTimer::singleShot(0, this, [self] {
    if (self) self->_order.verificarYCargarCliente();
  });
}

// Makes the body from nothing for the present `_kind`. It records the permission and the lines it
// was built from, which `rebuild` compares next time to decide whether this body can stay.
void OrderScreen::buildBody() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  _built = true;
  _builtPermission = _order.permisosDescuentos();
  _builtLines = _order.lines();
  // These point into the old body. Not every layout makes all of them again, and `refreshSlots`,
  // `keepTwoLines` and `eventFilter` take null to mean that the part does not exist. The customer
  // and totals slots are not reset, because both branches below set them.
  _cards.clear();
  _linesScroll = nullptr;
  _notes = nullptr;
  _headerSlot = _saveSlot = _notesCountSlot = nullptr;

  auto* body = new QWidget(this);
  // `replaceWidget` hands back the old layout item, which the caller must delete; the old widget
  // itself is left alive.
  delete _page->replaceWidget(_body, body);
  _body->hide();
  // Deletion waits for the event loop because this can run inside a signal from a widget of the
  // old body, such as the plus button of a card. Hiding it first keeps it from showing over the
  // new body until then.
  _body->deleteLater();
  _body = body;

  // The line list.
  auto* linesContent = new QWidget();
  auto* linesColumn = new QVBoxLayout(linesContent);
  linesColumn->setContentsMargins(12, 0, 12, 0);
  linesColumn->setSpacing(0);
  if (_builtLines.empty()) {
    linesColumn->addWidget(emptyLines());
  } else {
    for (int i = 0; i < static_cast<int>(_builtLines.size()); ++i) {
      if (i > 0) linesColumn->addWidget(divider(theme));
      // The index goes into the object names of the card's widgets, so it follows the line's
      // position in the order.
      auto* card = new OrderLineCard(_builtLines[i], _order, *_screen, _kind, _builtPermission, i);
      _cards.push_back(card);
      linesColumn->addWidget(card);
    }
  }
  linesColumn->addStretch(1);
  QScrollArea* linesScroll = scrollOver(linesContent);
  linesScroll->setObjectName(QStringLiteral("ordersLines"));

  // Two panels side by side, the lines getting twice the width of the sections. This is the only
  // layout with a header over the lines and a save button inside the body.
  if (_kind == OrderLayout::wideLandscape) {
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* leftContent = new QWidget();
    auto* left = new QVBoxLayout(leftContent);
    left->setContentsMargins(12, 4, 12, 12);
    left->setSpacing(12);
    _clienteSlot = slot(left);
    left->addWidget(direccionSection(_order, _flow));
    _totalsSlot = slot(left);
    left->addWidget(notasSection());
    left->addStretch(1);
    QScrollArea* leftScroll = scrollOver(leftContent);
    leftScroll->setObjectName(QStringLiteral("ordersLeftPanel"));
    // The save stays under the scrolling sections, in view at any height.
    auto* leftPanel = new QVBoxLayout();
    leftPanel->setContentsMargins(0, 0, 0, 0);
    leftPanel->setSpacing(0);
    leftPanel->addWidget(leftScroll, 1);
    auto* saveRow = new QVBoxLayout();
    saveRow->setContentsMargins(12, 8, 12, 12);
    leftPanel->addLayout(saveRow);
    _saveSlot = slot(saveRow);
    row->addLayout(leftPanel, 1);
    auto* line = new QFrame();
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }").arg(theme.dividerColor.name()));
    row->addWidget(line);
    auto* right = new QVBoxLayout();
    right->setSpacing(0);
    _headerSlot = slot(right);
    right->addWidget(linesScroll, 1);
    row->addLayout(right, 2);
  } else {
    // One column. A window too low for all of it scrolls the column, whose
    // line list keeps room for two lines; the bottom bar with the save stays.
    auto* columnContent = new QWidget();
    auto* column = new QVBoxLayout(columnContent);
    column->setContentsMargins(12, 0, 12, 4);
    column->setSpacing(8);
    _clienteSlot = slot(column);
    // The narrow layout leaves out the address and the notes here; buttons in the bottom bar open
    // them as sheets.
    if (_kind == OrderLayout::widePortrait) column->addWidget(direccionSection(_order, _flow));
    column->addWidget(linesScroll, 1);
    _totalsSlot = slot(column);
    if (_kind == OrderLayout::widePortrait) column->addWidget(notasSection());
    QScrollArea* columnScroll = scrollOver(columnContent);
    columnScroll->setObjectName(QStringLiteral("ordersColumn"));
    auto* page = new QVBoxLayout(body);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(columnScroll);
    // The list takes what the column leaves; the column scrolls only when
    // even the list's two lines do not fit.
    linesScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    _linesScroll = linesScroll;
    // The height of two cards depends on the width the list really gets, which is known only once
    // the layout has run, so the viewport's resizes are watched.
    _linesScroll->viewport()->installEventFilter(this);
  }
  refreshSlots();
}

// Passes every event on and only takes note of a new width. Reacting to the height as well would
// answer the very change that `keepTwoLines` causes by setting a minimum height.
bool OrderScreen::eventFilter(QObject* watched, QEvent* event) {
  if (_linesScroll && watched == _linesScroll->viewport() && event->type() == QEvent::Resize) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    if (resize->size().width() != resize->oldSize().width()) keepTwoLines();
  }
  return QWidget::eventFilter(watched, event);
}

// Sets the least height of the line list to its first two cards. With cards 90 high and no
// vertical margins that is 90 + 1 + 90 = 181, the same for two lines or for ten; a single line
// gives 90. In landscape, where the list has a panel of its own, there is no `_linesScroll` and
// nothing happens.
void OrderScreen::keepTwoLines() {
  if (!_linesScroll) return;
  QWidget* content = _linesScroll->widget();
  const QMargins margins = content->layout()->contentsMargins();
  // Cards are narrower than the viewport by the content's side margins, 12 on each side, and a
  // long name may wrap at that width.
  const int width = _linesScroll->viewport()->width() - margins.left() - margins.right();
  int height = margins.top() + margins.bottom();
  // Without cards, the height is that of the message for an empty order.
  if (_cards.empty()) height += content->sizeHint().height();
  for (std::size_t i = 0; i < std::min<std::size_t>(2, _cards.size()); ++i) {
    const OrderLineCard* card = _cards[i];
    if (i > 0) height += 1;  // the divider
    height += card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
  }
  _linesScroll->setMinimumHeight(height);
}

// Updates the body in place. Cards and the notes editor stay the same widgets and are only given
// new values; the customer, totals, header and save parts hold no typed text and are thrown away
// and made again.
void OrderScreen::refreshSlots() {
  for (OrderLineCard* card : _cards) card->refresh();
  // After the cards, since a price or discount label that has come or gone changes their height.
  keepTwoLines();
  clearLayout(_clienteSlot);
  // Without a selected customer the section is null and the slot stays empty, taking no room.
  if (QWidget* cliente = clienteSection()) _clienteSlot->addWidget(cliente);
  clearLayout(_totalsSlot);
  _totalsSlot->addWidget(totalsSection());
  if (_headerSlot) {
    clearLayout(_headerSlot);
    _headerSlot->addWidget(tabletHeader());
  }
  if (_saveSlot) {
    clearLayout(_saveSlot);
    // With no lines the bottom bar is shown in landscape too and brings its own save button, so
    // one here would be a second.
    if (!_order.lines().empty()) _saveSlot->addWidget(saveButton(true));
  }
  if (_notes) {
    // The editor is left alone while it has the focus, because setting its text would move the
    // cursor under the user's hands. Equal text is skipped for the same economy of change.
    if (!_notes->hasFocus() && _notes->toPlainText() != _order.notas()) {
      // Without the blocker, setting the text would fire textChanged and write the notes straight
      // back to the order.
      const QSignalBlocker quiet(_notes);
      _notes->setPlainText(_order.notas());
    }
    clearLayout(_notesCountSlot);
    if (!_order.notas().isEmpty()) {
      _notesCountSlot->addWidget(
          ui::MyText::bodySmall(QStringLiteral("Caracteres: ") + QString::number(_order.notas().size()), {.muted = true}));
    }
  }
}

QWidget* OrderScreen::emptyLines() {
  auto* empty = new QWidget();
  empty->setObjectName(QStringLiteral("ordersEmptyOrder"));
  auto* column = new QVBoxLayout(empty);
  column->setContentsMargins(0, 32, 0, 32);
  column->addWidget(iconLabel(platform::Icons::Cart, 56, statusColors::grey()), 0, Qt::AlignHCenter);
  column->addWidget(ui::MyText::bodyMedium(QStringLiteral("No hay productos en la orden"),
                                           {.color = statusColors::grey(), .textAlign = Qt::AlignCenter}));
  return empty;
}

// Returns null when no customer is selected, which callers must test for. Optional details are
// left out when empty, so that no label stands without a value.
QWidget* OrderScreen::clienteSection() {
  const auto& selected = _flow.clienteSeleccionado();
  if (!selected) return nullptr;
  const ClienteInfo& c = *selected;
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("ordersOrderCustomer"));
  content->setAccessibleName(c.nombreRazonsocial);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  auto* name = ui::MyText::titleSmall(c.nombreRazonsocial, 700);
  name->setWordWrap(true);
  column->addWidget(name);
  // The trade name is shown only when it adds something to the registered name above it.
  if (!c.nombreComercial.isEmpty() && c.nombreComercial != c.nombreRazonsocial) {
    column->addWidget(ui::MyText::bodySmall(QStringLiteral("Nombre Comercial: ") + c.nombreComercial));
  }
  column->addWidget(ui::MyText::bodySmall(QStringLiteral("ID: ") + c.idt));
  if (!c.direccion.isEmpty()) {
    auto* address = ui::MyText::bodySmall(c.direccion, {.muted = true, .maxLines = 2, .overflow = ui::TextOverflow::ellipsis});
    address->setWordWrap(true);
    column->addWidget(address);
  }
  if (!c.telefono.isEmpty() || !c.email.isEmpty()) {
    auto* contact = new QHBoxLayout();
    contact->setSpacing(12);
    if (!c.telefono.isEmpty()) contact->addWidget(ui::MyText::bodySmall(QStringLiteral("Tel: ") + c.telefono));
    if (!c.email.isEmpty()) {
      contact->addWidget(ui::MyText::bodySmall(QStringLiteral("Email: ") + c.email,
                                               {.maxLines = 1, .overflow = ui::TextOverflow::ellipsis}),
                         1);
    }
    contact->addStretch(1);
    column->addLayout(contact);
  }
  auto* term = new QHBoxLayout();
  term->setSpacing(6);
  term->addWidget(ui::MyText::bodySmall(QStringLiteral("Término: ") +
                                        _screen->terminoDescripcion().value_or(c.termino)));
  if (const auto& due = _screen->fechaVencimiento()) {
    term->addWidget(ui::MyText::bodySmall(QStringLiteral("(Vence: ") + due->date().toString(QStringLiteral("yyyy-MM-dd")) +
                                              QLatin1Char(')'),
                                          {.color = statusColors::blue()}));
  }
  term->addStretch(1);
  column->addLayout(term);
  column->addWidget(ui::MyText::bodySmall(QStringLiteral("Tipo de Precio: ") +
                                          _screen->tipoPrecioDescripcion().value_or(c.tipoPrecio)));
  return new ui::MyCard(content, 12);
}

// Made again at each refresh, so whether the breakdown is open cannot live in the widgets:
// `_totalsOpen` carries it over. The heading with the total shows in both states.
QWidget* OrderScreen::totalsSection() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const int count = static_cast<int>(_order.lines().size());
  auto* panel = new QWidget();
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* headerContent = new QWidget();
  auto* header = new QHBoxLayout(headerContent);
  header->setContentsMargins(0, 0, 0, 0);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(0);
  texts->addWidget(ui::MyText::titleSmall(QStringLiteral("Total a pagar"), 700));
  if (count > 0) texts->addWidget(ui::MyText::bodySmall(QString::number(count) + QStringLiteral(" items"), {.muted = true}));
  header->addLayout(texts, 1);
  auto* total = ui::MyText::titleMedium(QStringLiteral("$") + backend::fixedText(_order.total(), 2), 700,
                                        {.color = theme.colorScheme.primary});
  total->setObjectName(QStringLiteral("ordersOrderTotal"));
  header->addWidget(total);
  header->addWidget(iconLabel(_totalsOpen ? platform::Icons::ChevronUp : platform::Icons::ChevronDown, 16,
                              theme.colorScheme.onSurfaceVariant));
  auto* toggle = new ui::MyContainer(headerContent, {.paddingAll = 0,
                                                     .color = QColor(Qt::transparent),
                                                     .onTap = [this] {
                                                       _totalsOpen = !_totalsOpen;
                                                       refreshSlots();
                                                     }});
  toggle->setObjectName(QStringLiteral("ordersTotalsToggle"));
  toggle->setAccessibleName(QStringLiteral("Total a pagar"));
  column->addWidget(toggle);
  if (_totalsOpen) {
    column->addWidget(totalRow(QStringLiteral("Subtotal"), _order.subtotal()));
    column->addWidget(totalRow(QStringLiteral("Descuento"), _order.descuento()));
    column->addWidget(totalRow(QStringLiteral("Subtotal neto"), _order.stotal()));
    column->addWidget(totalRow(QStringLiteral("Impuesto"), _order.impuesto()));
    column->addWidget(divider(theme));
    column->addWidget(totalRow(QStringLiteral("Total final"), _order.total(), true));
  }
  return new ui::MyCard(panel, 12);
}

// Called once for each body, not at each refresh, so the editor keeps its cursor and focus. It
// sets `_notes` and `_notesCountSlot`, through which `refreshSlots` reaches the text and the
// character count.
QWidget* OrderScreen::notasSection() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(ui::MyText::titleSmall(QStringLiteral("Notas adicionales"), 700));
  _notes = new QPlainTextEdit(content);
  _notes->setObjectName(QStringLiteral("ordersNotesSection"));
  _notes->setAccessibleName(QStringLiteral("Notas adicionales"));
  _notes->setPlaceholderText(QStringLiteral("Ingresa notas o comentarios adicionales para esta orden..."));
  _notes->setTabChangesFocus(true);
  _notes->setPlainText(_order.notas());
  // Room for three lines of text in the current font, plus 16 for frame and padding.
  _notes->setFixedHeight(_notes->fontMetrics().lineSpacing() * 3 + 16);
  _notes->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                                       " border-radius: 4px; }")
                            .arg(theme.colorScheme.surface.name(), theme.colorScheme.onSurface.name(),
                                 theme.dividerColor.name()));
  column->addWidget(_notes);
  _notesCountSlot = slot(column);
  QPlainTextEdit* notes = _notes;
  // Connected after the first text is set, so that filling the editor does not count as a change.
  // The lambda holds its own pointer because `_notes` is cleared, or points to another editor,
  // once a new body is built, while the old editor lives on until its deferred deletion.
  connect(_notes, &QPlainTextEdit::textChanged, this, [this, notes] { _order.setNotas(notes->toPlainText()); });
  return new ui::MyCard(content, 12);
}

QWidget* OrderScreen::tabletHeader() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const int count = static_cast<int>(_order.lines().size());
  auto* band = new QWidget();
  band->setObjectName(QStringLiteral("ordersLinesHeader"));
  band->setAttribute(Qt::WA_StyledBackground, true);
  QColor tint = theme.colorScheme.primary;
  // The rule names the band's object name, so the tint does not spread to the labels and the icon
  // inside it.
  band->setStyleSheet(QStringLiteral("#ordersLinesHeader { background: rgba(%1,%2,%3,20); }")
                          .arg(tint.red())
                          .arg(tint.green())
                          .arg(tint.blue()));
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(12, 10, 12, 10);
  row->addWidget(iconLabel(platform::Icons::Cart, 18, theme.colorScheme.primary));
  row->addWidget(ui::MyText::titleSmall(QStringLiteral("Productos en la Orden (%1)").arg(count), 700), 1);
  if (count > 0) {
    row->addWidget(ui::MyText::titleSmall(QStringLiteral("Total: $") + backend::fixedText(_order.total(), 2), 700,
                                          {.color = theme.colorScheme.primary}));
  }
  return band;
}

// `block` chooses the full-width form for the landscape panel; the bottom bar uses the compact
// one. Whether saving is possible is read when the button is made, so a change in that shows only
// on a newly made button, which `rebuild` provides.
QWidget* OrderScreen::saveButton(bool block) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addStretch(1);
  QLabel* icon = iconLabel(platform::Icons::Save, 18, theme.colorScheme.onPrimary);
  row->addWidget(icon);
  row->addWidget(ui::MyText::labelLarge(QStringLiteral("Guardar Orden"), {.color = theme.colorScheme.onPrimary}));
  row->addStretch(1);
  ui::MyButton::Action action;
  // Left empty when there is nothing to save or the order is closed, so a tap has no save to
  // start.
  if (canSave()) action = [this] { guardarOrden(); };
  ui::MyButton* button = block ? ui::MyButton::block(theme.colorScheme.primary, content, action, 8, 2)
                               : new ui::MyButton(theme.colorScheme.primary, content, action, QMargins(16, 12, 16, 12), 8, 2);
  button->setObjectName(QStringLiteral("ordersSaveButton"));
  platform::keepClearOfNotices(button);
  button->setAccessibleName(QStringLiteral("Guardar Orden"));
  // Taken by Tab only, as the round one: a tap leaves the focus in a discount
  // field, whose unfinished text the save then refuses and stops at.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

QWidget* OrderScreen::bottomBar() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const bool hasLines = !_order.lines().empty();
  // In landscape the save button sits under the left panel as soon as there are lines. In an empty
  // order that slot is empty, and the bar appears with its own button; there is thus one save
  // button on the page at a time.
  if (_kind == OrderLayout::wideLandscape && hasLines) return nullptr;
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("ordersBottomBar"));
  platform::keepClearOfNotices(bar);  // the save and, when narrow, the delivery points and notes
  bar->setAttribute(Qt::WA_StyledBackground, true);
  bar->setStyleSheet(QStringLiteral("#ordersBottomBar { background: %1; border-top: 1px solid %2; }")
                         .arg(theme.colorScheme.surface.name(), theme.dividerColor.name()));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 10, 16, 10);
  if (_kind != OrderLayout::narrow) {
    auto* total = ui::MyText::titleLarge(QStringLiteral("Total: $") + backend::fixedText(_order.total(), 2), 700);
    total->setObjectName(QStringLiteral("ordersBarTotal"));
    row->addWidget(total, 1);
    row->addWidget(saveButton(false));
    return bar;
  }
  // Narrow: delivery points, notes and save as round buttons.
  const std::vector<DeliveryPoint> alternatives = _order.direccionesAlternativas();
  const bool chosen = _order.direccionSeleccionada().has_value();
  QColor background = theme.colorScheme.surface;
  QColor iconColor = theme.colorScheme.primary;
  // A chosen delivery point colours the button with the primary colour. With none chosen but some
  // available it turns orange and carries their number; with none available it stays plain.
  if (chosen) {
    background = theme.colorScheme.primary;
    iconColor = Qt::white;
  } else if (!alternatives.empty()) {
    background = statusColors::orange();
    iconColor = Qt::white;
  }
  QToolButton* delivery = circleButton(platform::Icons::Location, QStringLiteral("Puntos de entrega"),
                                       QStringLiteral("ordersDeliveryButton"), background, iconColor);
  if (!chosen && !alternatives.empty()) {
    auto* count = new QLabel(QString::number(alternatives.size()), delivery);
    count->setObjectName(QStringLiteral("ordersDeliveryCount"));
    count->setAlignment(Qt::AlignCenter);
    count->setFixedSize(18, 18);
    // 52 for the button less 18 for the badge puts it at 34, flush with the top right corner.
    count->move(34, 0);
    count->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 9px; font-size: 10px;"
                                        " font-weight: bold;")
                             .arg(statusColors::red().name()));
    delivery->setAccessibleName(QStringLiteral("Puntos de entrega (%1)").arg(alternatives.size()));
  }
  connect(delivery, &QToolButton::clicked, this, [this] { showDireccionesModal(_order, _flow); });
  // A filled button shows that the order already has notes, since the narrow layout has no room
  // for their text.
  const bool hasNotes = !_order.notas().isEmpty();
  QToolButton* notes = circleButton(platform::Icons::Note, QStringLiteral("Notas de la orden"),
                                    QStringLiteral("ordersNotesButton"),
                                    hasNotes ? theme.colorScheme.primary : theme.colorScheme.surface,
                                    hasNotes ? QColor(Qt::white) : theme.colorScheme.primary);
  connect(notes, &QToolButton::clicked, this, [this] { showNotasModal(_order); });
  QToolButton* save = circleButton(platform::Icons::Save, QStringLiteral("Guardar Orden"),
                                   QStringLiteral("ordersSaveButton"),
                                   canSave() ? theme.colorScheme.primary : statusColors::grey(), Qt::white);
  save->setEnabled(canSave());
  connect(save, &QToolButton::clicked, this, [this] { guardarOrden(); });
  // Stretches of 1, 2, 2 and 1 put half a gap at the ends and a whole one between the buttons.
  row->addStretch(1);
  row->addWidget(delivery);
  row->addStretch(2);
  row->addWidget(notes);
  row->addStretch(2);
  row->addWidget(save);
  row->addStretch(1);
  return bar;
}

void OrderScreen::guardarOrden() {
  // A discount text still being typed is finished first, as leaving its
  // field would: one refused stops the save, so that no line is stored with
  // other than what its field shows.
  bool finished = true;
  // Works on a copy because finishing a text can change the order and set off `rebuild`, which
  // empties `_cards` during the loop. The replaced cards are deleted only from the event loop, so
  // the copied pointers hold until the loop is done.
  const std::vector<OrderLineCard*> cards = _cards;
  // `finishEdits` stands left of `&&` so that each card finishes its fields, even after another
  // one refused.
  for (OrderLineCard* card : cards) finished = card->finishEdits() && finished;
  if (finished) _screen->guardarOrden();
}

// The buttons use this to decide whether they offer a save; `guardarOrden` does not ask again.
bool OrderScreen::canSave() const { return !_order.lines().empty() && !_screen->isClosed(); }

// Disabling the body disables the fields and buttons in it as well. It works in both directions:
// when the controller reports the order open again, the same call enables everything.
void OrderScreen::showClosed() {
  const bool open = !_screen->isClosed();
  if (_clearButton) _clearButton->setEnabled(open);
  // The body may have been replaced a moment ago, so its state is set at each call and not only
  // when it changes.
  _body->setEnabled(open);
  if (_bottomBar) _bottomBar->setEnabled(open);
}

// Follows the controller's `isSaving`, read at the start of each rebuild. The dialog is made on
// the first need and placed on the window, so that it stands over the whole page and not just this
// widget.
void OrderScreen::showSaving() {
  if (_screen->isSaving()) {
    if (!_savingDialog) _savingDialog = new ProgressDialog(QStringLiteral("ordersSavingDialog"), window());
    _savingDialog->setText(QStringLiteral("Guardando orden..."));
    _savingDialog->show();
  } else if (_savingDialog) {
    _savingDialog->hide();
    _savingDialog->deleteLater();
  }
}

}  // namespace orders
