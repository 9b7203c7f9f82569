#include "orders/customer_search_selection.h"

#include "orders/screen_parts.h"

#include "backend/sync/money_text.h"
#include "ui/app_theme.h"
#include "ui/my_container.h"
#include "ui/my_text.h"
#include "ui/thin_scroll_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace orders {

namespace {

// Entries closer than this to the end of the list ask for the next page.
constexpr int kMoreMargin = 120;
// The result list is never lower than this (about two entries).
constexpr int kMinimumResultsHeight = 120;

QString rgba(QColor color, int alpha) {
  color.setAlpha(alpha);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

}  // namespace

CustomerSearchSelection::CustomerSearchSelection(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ordersCustomerSearchSelection"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(ui::MyText::titleMedium(QStringLiteral("Selección del cliente"), 600));
  _search = orders::searchField(QStringLiteral("ordersCustomerSearch"), QStringLiteral("Buscar por nombre o NUI"),
                        QStringLiteral("Buscar por nombre o NUI"), 36, theme, this);
  column->addWidget(_search);
  _slot = new QVBoxLayout();
  _slot->setContentsMargins(0, 0, 0, 0);
  column->addLayout(_slot);

  // textChanged, not textEdited: text set through the accessibility interface
  // counts as typed. The box's own clearing of the text is not a search.
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!_showResults) _showResults = true;
    rebuild();
    emit searched(text);
  });
  connect(qApp, &QApplication::focusChanged, this, &CustomerSearchSelection::onFocusChange);
  _slowSearch.setSingleShot(true);
  _slowSearch.setTimerType(Qt::PreciseTimer);
  _slowSearch.setInterval(kSlowSearchMs);
  connect(&_slowSearch, &QTimer::timeout, this, [this] {
    _searchIsSlow = true;
    rebuild();
  });
  rebuild();
}

CustomerSearchSelection::~CustomerSearchSelection() {
  // A window closing with the focus inside tells of the focus change from
  // QWidget's destructor, when this object is no longer a CustomerSearchSelection.
  disconnect(qApp, nullptr, this, nullptr);
}

void CustomerSearchSelection::setInputs(Inputs inputs) {
  _inputs = std::move(inputs);
  rebuild();
}

void CustomerSearchSelection::onFocusChange() {
  QWidget* focus = QApplication::focusWidget();
  // The window going inactive (or closing) keeps the field's focus within it.
  if (!focus && !QApplication::activeWindow()) return;
  const bool focused = focus && (focus == _search || isAncestorOf(focus));
  if (focused == _isFocused) return;
  _isFocused = focused;
  if (focus == _search) _showResults = true;  // losing the focus keeps it
  rebuild();
}

void CustomerSearchSelection::selectCustomer(const ClienteInfo& cliente) {
  _showResults = false;
  emit clienteSelected(cliente);
  clearSearchText();
  emit searched(QString());
  if (QWidget* focus = QApplication::focusWidget(); focus && (focus == _search || isAncestorOf(focus))) {
    focus->clearFocus();
  }
  _isFocused = false;
  rebuild();
}

void CustomerSearchSelection::clearSearchText() {
  const QSignalBlocker quiet(_search);
  _search->clear();
}

void CustomerSearchSelection::rebuild() {
  if (!_isFocused && _inputs.clienteSeleccionado && !_search->text().isEmpty()) clearSearchText();
  _resultsShown = _showResults && (_isFocused || !_search->text().trimmed().isEmpty());
  if (!_inputs.isSearching) {
    _slowSearch.stop();
    _searchIsSlow = false;
  }
  Shown next = Shown::prompt;
  if (_resultsShown) {
    const bool answerShown = _shown == Shown::results || _shown == Shown::noCustomers;
    if (_inputs.isSearching && answerShown && !_searchIsSlow) {
      // The answer before stays on screen for a moment: most searches answer
      // at once, and the list is not swapped for the indicator and back.
      if (!_slowSearch.isActive()) _slowSearch.start();
      return;
    }
    if (_inputs.isSearching) {
      next = Shown::waiting;
    } else {
      next = _inputs.clientes.empty() ? Shown::noCustomers : Shown::results;
    }
  } else if (_inputs.clienteSeleccionado) {
    next = Shown::card;
  }
  // What is shown stays while it shows the same: a list keeps its entries
  // and where it was scrolled to.
  if (next == _shown && (next != Shown::results || _shownList.sameAs(_inputs.clientes)) &&
      (next != Shown::card || _shownCard == _inputs.clienteSeleccionado)) {
    return;
  }
  if (next == Shown::results && _shown == Shown::results && _search->text() == _shownFor) {
    // The same search over the customers read again: the list keeps its place.
    refreshResults();
    return;
  }
  clearLayout(_slot);
  _shown = next;
  _shownFor = _search->text();
  _shownList = {};
  _entries.clear();
  _shownCard.reset();
  _results = nullptr;
  _resultColumn = nullptr;
  _resultEntries = 0;
  switch (next) {
    case Shown::results:
    case Shown::waiting:
    case Shown::noCustomers:
      _slot->addWidget(buildSearchResults());
      break;
    case Shown::card:
      _shownCard = _inputs.clienteSeleccionado;
      _slot->addWidget(buildSelectedCustomerCard(*_inputs.clienteSeleccionado));
      break;
    case Shown::prompt:
    case Shown::nothing:
      _slot->addWidget(buildPrompt());
      break;
  }
}

QWidget* CustomerSearchSelection::buildPrompt() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  QColor muted = theme.colorScheme.onSurface;
  muted.setAlphaF(0.6);
  auto* text = ui::MyText::bodyMedium(QStringLiteral("Busque y seleccione un cliente"),
                                      {.color = muted, .textAlign = Qt::AlignCenter});
  auto* prompt = new ui::MyContainer(text, {.paddingAll = 16,
                                            .color = QColor(Qt::transparent),
                                            .borderRadiusAll = 4,
                                            .bordered = true,
                                            .borderColor = theme.dividerColor,
                                            .onTap = [this] {
                                              _showResults = true;
                                              _search->setFocus(Qt::OtherFocusReason);
                                              rebuild();
                                            }});
  prompt->setObjectName(QStringLiteral("ordersCustomerPrompt"));
  prompt->setAccessibleName(QStringLiteral("Busque y seleccione un cliente"));
  return prompt;
}

QWidget* CustomerSearchSelection::buildSelectedCustomerCard(const ClienteInfo& cliente) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const QColor container =
      theme.colorScheme.primaryContainer.isValid() ? theme.colorScheme.primaryContainer : theme.colorScheme.primary;
  auto* card = new QWidget();
  card->setObjectName(QStringLiteral("ordersSelectedCustomer"));
  card->setAccessibleName(cliente.nombreMostrar());
  card->setAttribute(Qt::WA_StyledBackground, true);
  card->setStyleSheet(QStringLiteral("#ordersSelectedCustomer { background: %1; border-radius: 4px; }")
                          .arg(rgba(container, 51)));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(4);
  auto* top = new QHBoxLayout();
  top->setSpacing(8);
  top->addWidget(ui::MyText::titleMedium(cliente.idt, 700));
  auto* chosen = ui::MyText::labelSmall(QStringLiteral("Seleccionado"), theme.colorScheme.onPrimary);
  chosen->setObjectName(QStringLiteral("ordersChosenBadge"));
  chosen->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; padding: 1px 6px;")
                            .arg(theme.colorScheme.primary.name()));
  top->addWidget(chosen);
  top->addStretch(1);
  top->addWidget(iconLabel(platform::Icons::CheckCircle, 20, theme.colorScheme.primary));
  column->addLayout(top);
  column->addWidget(ui::MyText::bodyLarge(cliente.nombreMostrar()));
  if (!cliente.email.isEmpty()) column->addWidget(ui::MyText::bodySmall(cliente.email));
  QColor soft = theme.colorScheme.onSurface;
  soft.setAlphaF(0.7);
  column->addWidget(ui::MyText::bodyMedium(QStringLiteral("Vendedor: ") + cliente.vendedor, {.color = soft}));
  column->addWidget(divider(theme));
  auto* money = new QHBoxLayout();
  money->addWidget(ui::MyText::bodyMedium(QStringLiteral("Cupo: $") + backend::fixedText(cliente.cupo, 2)));
  money->addStretch(1);
  money->addWidget(ui::MyText::bodyMedium(QStringLiteral("Saldo: $") + backend::fixedText(cliente.consumo, 2)));
  column->addLayout(money);
  return card;
}

QWidget* CustomerSearchSelection::buildSearchResults() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  if (_shown == Shown::waiting) {
    auto* waiting = new QWidget();
    auto* row = new QHBoxLayout(waiting);
    row->addWidget(busyIndicator(120), 0, Qt::AlignCenter);
    return waiting;
  }
  if (_shown == Shown::noCustomers) {
    auto* none = ui::MyText::bodyMedium(QStringLiteral("No se encontraron clientes."), {.textAlign = Qt::AlignCenter});
    none->setObjectName(QStringLiteral("ordersNoCustomers"));
    return none;
  }
  _shownList = _inputs.clientes;
  auto* list = new QWidget();
  _resultColumn = new QVBoxLayout(list);
  _resultColumn->setContentsMargins(0, 0, 0, 0);
  _resultColumn->setSpacing(0);
  _resultColumn->addStretch(1);
  _results = scrollOver(list);
  _results->setObjectName(QStringLiteral("ordersCustomerResults"));
  _results->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ui::useThinScrollBar(_results, theme.scaffoldBackgroundColor, theme.colorScheme.onSurface);
  _results->setMaximumHeight(400);
  addResultPage();
  // At most 400 high; on a short window it gives way to what stands below
  // it, down to a height that still shows it scrolls.
  _results->setMinimumHeight(std::min(kMinimumResultsHeight, list->sizeHint().height()));
  QScrollBar* bar = _results->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
    if (value >= bar->maximum() - kMoreMargin) addResultPage();
  });
  return _results;
}

void CustomerSearchSelection::addResultPage() {
  if (!_resultColumn) return;
  const int end = std::min(static_cast<int>(_shownList.size()), _resultEntries + kPageSize);
  if (end <= _resultEntries) return;
  // The entries go before the closing stretch.
  delete _resultColumn->takeAt(_resultColumn->count() - 1);
  for (int i = _resultEntries; i < end; ++i) {
    _entries.push_back(resultEntry(i));
    _resultColumn->addWidget(_entries.back());
  }
  _resultEntries = end;
  _resultColumn->addStretch(1);
}

QWidget* CustomerSearchSelection::resultEntry(int i) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const ClienteInfo& cliente = _shownList[i];
  auto* texts = new QWidget();
  auto* lines = new QVBoxLayout(texts);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(2);
  // One line each: a wrapping text would be laid out again at every size
  // the list is measured at.
  lines->addWidget(ui::MyText::bodyLarge(cliente.nombreMostrar(), {.maxLines = 1, .overflow = ui::TextOverflow::ellipsis}));
  lines->addWidget(ui::MyText::bodySmall(QStringLiteral("RUC o NUI: ") + cliente.idt,
                                         {.muted = true, .maxLines = 1, .overflow = ui::TextOverflow::ellipsis}));
  // The line between two entries is the lower one's top border: no widget of
  // its own. A tap takes the customer as the list holds it then (a list read
  // again after a synchronisation keeps the entries that show the same).
  auto* entry = new ui::MyContainer(texts, {.padding = QMargins(12, 8, 12, 8),
                                            .color = QColor(Qt::transparent),
                                            .enableBorderRadius = false,
                                            .bordered = i > 0,
                                            .border = ui::MyBorder::topOnly(1, theme.dividerColor),
                                            .onTap = [this, i] {
                                              if (static_cast<size_t>(i) >= _shownList.size()) return;
                                              const ClienteInfo chosen = _shownList[i];
                                              selectCustomer(chosen);
                                            }});
  entry->setObjectName(QStringLiteral("ordersCustomerResult%1").arg(i));
  entry->setAccessibleName(cliente.nombreMostrar());
  return entry;
}

void CustomerSearchSelection::refreshResults() {
  const CustomerMatches before = _shownList;
  _shownList = _inputs.clientes;
  const int kept = std::min(_resultEntries, static_cast<int>(_shownList.size()));
  // Entries past the new list's end go; those that show another customer
  // than before are made anew in place; the others stay as they are, with
  // the focus and the scroll position.
  while (_resultEntries > kept) {
    --_resultEntries;
    QWidget* gone = _entries.back();
    _entries.pop_back();
    delete _resultColumn->takeAt(_resultColumn->indexOf(gone));
    gone->hide();
    gone->deleteLater();
  }
  QWidget* focus = QApplication::focusWidget();
  for (int i = 0; i < kept; ++i) {
    const ClienteInfo& was = before[i];
    const ClienteInfo& now = _shownList[i];
    if (was.idt == now.idt && was.empresaId == now.empresaId && was.nombreMostrar() == now.nombreMostrar()) continue;
    QWidget* old = _entries[i];
    QWidget* made = resultEntry(i);
    delete _resultColumn->replaceWidget(old, made);
    _entries[i] = made;
    if (focus && (focus == old || old->isAncestorOf(focus))) made->setFocus(Qt::OtherFocusReason);
    old->hide();
    old->deleteLater();
  }
  // A list that was shorter than a page fills it.
  if (_resultEntries < kPageSize) addResultPage();
}

}  // namespace orders
