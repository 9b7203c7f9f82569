/*
 * Builds the orders page once, then redraws its changing parts from the controller's state. The
 * title bar and the search row are permanent, while `rebuild` empties and refills two columns: the
 * heading with the summary, and the rows. `start` runs from the event loop, opens the database,
 * creates and registers the controller, then awaits its first fetch and after that the summary.
 * Searches, refreshes and sendings go to the controller as calls, and its `changed` signal leads
 * back to `rebuild`. Until `start` has set `_controller` it is null, which the page shows as
 * loading.
 */
#include "orders/dashboard_screen.h"

#include "orders/money_text.h"
#include "orders/orden_detail_screen.h"
#include "orders/order_summary.h"
#include "orders/orden_data.h"
#include "orders/page_fill.h"
#include "orders/screen_parts.h"
#include "orders/session.h"
#include "orders/status_colors.h"

#include "backend/api_service.h"
#include "db/db_instance.h"
#include "platform/icons.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/provider_container.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"
#include "ui/my_card.h"
#include "ui/my_container.h"
#include "ui/my_text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orders {

namespace {

// `isLocal` is tested first, so the back end's state names are compared only for rows it listed.
// The comparison is case-sensitive, and a state not named here falls through to the list icon.
platform::IconGlyph rowIcon(const OrdenData& orden) {
  if (orden.isLocal) return orden.estado == QLatin1String("ENVIANDO") ? platform::Icons::Upload : platform::Icons::Receipt;
  if (orden.estado == QLatin1String("Procesado")) return platform::Icons::CheckCircle;
  if (orden.estado == QLatin1String("Autorizado")) return platform::Icons::Check;
  return platform::Icons::List;
}

// Takes the summary's plural state names, not the singular ones `rowIcon` compares, and ignores
// case: "Autorizadas" and "AUTORIZADAS" both become "autorizadas" and give the check mark. An
// unknown state gets the receipt.
platform::IconGlyph estadoIcon(const QString& estado) {
  const QString name = estado.toLower();
  if (name == QLatin1String("autorizadas")) return platform::Icons::Check;
  if (name == QLatin1String("procesadas")) return platform::Icons::CheckCircle;
  if (name == QLatin1String("pendientes")) return platform::Icons::List;
  if (name == QLatin1String("anuladas")) return platform::Icons::Cancel;
  return platform::Icons::Receipt;
}

}  // namespace

// Everything `rebuild` touches (`_logo`, `_search`, `_clearSearch` and the two column layouts)
// must exist before the call near the end, because it uses them without null checks. Widgets made
// here without a parent get one when their layout is installed, so they go with the page.
DashboardScreen::DashboardScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ordersDashboardScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  fillOrderPage(this, theme);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  // Title bar: the company's trade name over "Ordenes", the logo and the refresh.
  auto* titleBar = new QWidget(this);
  auto* titleRow = new QHBoxLayout(titleBar);
  titleRow->setContentsMargins(16, 12, 16, 12);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(0);
  titles->addWidget(ui::MyText::bodySmall(sessionText("cianomcomp"), {.muted = true, .maxLines = 1}));
  titles->addWidget(ui::MyText::titleLarge(QStringLiteral("Ordenes"), 700));
  titleRow->addLayout(titles, 1);
  _logo = new QLabel();
  _logo->setObjectName(QStringLiteral("ordersCompanyLogo"));
  _logo->setFixedSize(40, 40);
  _logo->setAlignment(Qt::AlignCenter);
  auto* logoCircle = new ui::MyContainer(
      _logo, {.width = 40, .height = 40, .paddingAll = 0, .shape = ui::BoxShape::circle, .clip = true});
  titleRow->addWidget(new ui::MyCard(logoCircle, 0, 20.0));
  _refresh = iconButton(platform::Icons::Refresh, QStringLiteral("Actualizar"), QStringLiteral("ordersRefreshButton"),
                        theme.colorScheme.onSurface);
  titleRow->addWidget(_refresh);
  page->addWidget(titleBar);

  auto* scroll = new QScrollArea(this);
  // Lets the content follow the viewport's width, so the rows stretch with the window; otherwise
  // the content would keep its own size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  page->addWidget(scroll, 1);
  auto* content = new QWidget();
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 0, 16, 16);
  column->setSpacing(12);

  // The search field stays while the rows come and go, so typing keeps its focus.
  _search = orders::searchField(QStringLiteral("ordersSearchField"), QStringLiteral("Buscar órdenes (mín. 4 caracteres)..."),
                        QStringLiteral("Buscar órdenes"), 40, theme, content);
  _clearSearch = iconButton(platform::Icons::Close, QStringLiteral("Limpiar búsqueda"),
                            QStringLiteral("ordersClearSearch"), theme.colorScheme.onSurfaceVariant);
  auto* searchRow = new QHBoxLayout();
  searchRow->addWidget(_search, 1);
  searchRow->addWidget(_clearSearch);

  // `_body` takes the heading and summary above the search row, `_list` the rows below it. With
  // two containers, each can be emptied without touching the field that sits between them.
  _body = new QWidget(content);
  _bodyColumn = new QVBoxLayout(_body);
  _bodyColumn->setContentsMargins(0, 0, 0, 0);
  _bodyColumn->setSpacing(12);
  column->addWidget(_body);
  column->addLayout(searchRow);
  _list = new QWidget(content);
  _listColumn = new QVBoxLayout(_list);
  _listColumn->setContentsMargins(0, 0, 0, 0);
  _listColumn->setSpacing(0);
  column->addWidget(_list);
  // Takes up the spare height, so a short list stays at the top instead of spreading over the
  // page.
  column->addStretch(1);

  connect(_refresh, &QToolButton::clicked, this, [this] {
    // Passes the current search along, so a refresh does not drop it. The returned task is not
    // awaited: a QCoro task starts when called and runs on after its handle is dropped.
    if (_controller) _controller->fetchOrdenes(_controller->searchText());
  });
  // textChanged, not textEdited: text set through the accessibility interface
  // counts as typed. The screen's own changes of the text are not searches.
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (_controller) _controller->onSearchChanged(text);
  });
  connect(_clearSearch, &QToolButton::clicked, this, [this] {
    {
      // Without the blocker the emptied field would reach `onSearchChanged` as well, and the
      // controller would be told twice. The inner braces end the blocking before `clearSearch`
      // runs, so whatever follows finds the field's signals working again.
      const QSignalBlocker quiet(_search);
      _search->clear();
    }
    if (_controller) _controller->clearSearch();
  });

  // There is no controller yet, so this first drawing shows the spinner and the placeholder logo.
  rebuild();
  QPointer<DashboardScreen> self(this);
  // A zero timer fires only once control is back in the event loop, so `start` begins after this
  // constructor has returned. With `this` as context, the call is dropped if the page is destroyed
  // first.
  QTimer::singleShot(0, this, [self] {
    if (self) self->start();
  });
}

// The dialog is created with the top-level window, not this page, so the page's own child clean-up
// does not cover it. `_sendingDialog` is a QPointer and reads null if the dialog is already gone,
// which prevents a second delete.
DashboardScreen::~DashboardScreen() {
  if (_sendingDialog) delete _sendingDialog;
}

// The page can be destroyed during any `co_await` here while the coroutine lives on. `self` is
// therefore checked after each wait before anything more is done, and a new wait needs the same
// check before members are used. If the database cannot be opened, no controller is made or
// registered.
QCoro::Task<void> DashboardScreen::start() {
  QPointer<DashboardScreen> self(this);
  std::shared_ptr<db::AppDatabase> database;
  try {
    database = co_await platform::ProviderContainer::root().readAsync(db::appDatabaseProvider);
  } catch (...) {
    platform::logLine(QStringLiteral("Error abriendo la base de datos del tablero de órdenes"));
    co_return;
  }
  if (!self) co_return;
  // This page's own controller takes the tag over from an older page's, which
  // lives on with its page until that one goes.
  auto& locator = platform::ServiceLocator::instance();
  const QString tag = QString::fromLatin1(DashboardController::kTag);
  _controller = std::make_shared<DashboardController>(database);
  locator.remove<DashboardController>(tag, true);
  locator.put<DashboardController>(_controller, {.tag = tag, .owner = this});
  // Connected before `init`, so that changes during the first fetch are drawn; the direct call
  // draws the controller's starting state. Qt breaks the connection when the page is destroyed,
  // even if the controller lives longer.
  connect(_controller.get(), &DashboardController::changed, this, &DashboardScreen::rebuild);
  rebuild();
  std::shared_ptr<backend::ApiService> api;
  try {
    // If the provider throws, `api` stays null and is handed to `init` as null; the start-up still
    // goes on.
    api = platform::ProviderContainer::root().read(backend::apiServiceProvider);
  } catch (...) {
  }
  // Kept alive here while this start-up awaits, whatever becomes of the page.
  std::shared_ptr<DashboardController> controller = _controller;
  auto starting = controller->init(api);
  co_await std::move(starting);
  if (!self) co_return;
  // The summary comes from the back end, so it is requested only after `init` has handed the
  // service over.
  auto summary = controller->cargarResumen();
  co_await std::move(summary);
}

void DashboardScreen::refreshLogo() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  QPixmap logo;
  // Bytes that cannot be decoded leave the pixmap null, so a missing logo and an unreadable one
  // both end in the placeholder below.
  if (_controller && _controller->logoBytes()) logo.loadFromData(*_controller->logoBytes());
  if (!logo.isNull()) {
    // Removes the placeholder's background, which would otherwise show through a transparent logo.
    _logo->setStyleSheet(QString());
    // Scales the logo to cover the square rather than fit inside it: a 200 by 100 image becomes 80
    // by 40, and the centred label shows its middle 40 pixels.
    _logo->setPixmap(logo.scaled(40, 40, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
  } else {
    _logo->setStyleSheet(QStringLiteral("background: %1;").arg(theme.dividerColor.name()));
    _logo->setPixmap(platform::Icons::pixmap(platform::Icons::ImageMissing, 20, theme.colorScheme.onSurfaceVariant));
  }
}

// Draws one of four states, tested in this order: loading, error, empty list, rows. Both columns
// are cleared first, so while loading or after an error the heading and summary are absent too.
// `makeRow`, `rebuildSummary` and `makeEmptyState` use `_controller` without a check and rely on
// the null test made here.
void DashboardScreen::rebuild() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  refreshLogo();
  clearLayout(_bodyColumn);
  clearLayout(_listColumn);
  const QString searchText = _controller ? _controller->searchText() : QString();
  // The controller's text is the one that counts. It is written back only when it differs, because
  // `setText` moves the cursor to the end and would disturb someone typing in the middle of a
  // word.
  if (_search->text() != searchText) {
    const QSignalBlocker quiet(_search);
    _search->setText(searchText);
  }
  _clearSearch->setVisible(!searchText.isEmpty());
  // Comes before the early returns, so the sending dialog is opened, updated or closed even while
  // the list is loading or shows an error.
  showSending();

  if (!_controller || _controller->isLoading()) {
    QProgressBar* spinner = busyIndicator(160);
    _listColumn->addSpacing(24);
    _listColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    return;
  }
  if (const auto& error = _controller->errorMessage()) {
    auto* text = ui::MyText::bodyMedium(*error, {.color = statusColors::red(), .textAlign = Qt::AlignCenter});
    text->setObjectName(QStringLiteral("ordersError"));
    text->setWordWrap(true);
    _listColumn->addSpacing(24);
    _listColumn->addWidget(text);
    return;
  }
  _bodyColumn->addWidget(
      ui::MyText::titleMedium(QStringLiteral("Recientes (%1)").arg(_controller->totalOrdenes()), 700));
  rebuildSummary(_bodyColumn);

  const auto& ordenes = _controller->listaOrdenes();
  if (ordenes.empty()) {
    _listColumn->addWidget(makeEmptyState());
    return;
  }
  for (std::size_t i = 0; i < ordenes.size(); ++i) {
    // The line goes before each row but the first, so three rows get two lines and none trails the
    // list.
    if (i > 0) {
      auto* line = new QFrame();
      line->setFrameShape(QFrame::HLine);
      line->setStyleSheet(QStringLiteral("color: %1;").arg(theme.dividerColor.name()));
      _listColumn->addWidget(line);
    }
    QWidget* row = makeRow(ordenes[i]);
    // Numbered by position from 0, so a row's name changes owner when the list changes; it does
    // not identify an order.
    row->setObjectName(QStringLiteral("ordersRow%1").arg(i));
    _listColumn->addWidget(row);
  }
}

// Adds at most one card to `column`. While the summary loads, a short notice takes the place of
// the groups, even if an earlier summary is still held.
void DashboardScreen::rebuildSummary(QVBoxLayout* column) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  if (_controller->cargandoResumen()) {
    auto* loading = new QWidget();
    auto* row = new QHBoxLayout(loading);
    row->addWidget(busyIndicator(48));
    row->addWidget(ui::MyText::bodyMedium(QStringLiteral("Cargando resumen..."), {.muted = true}), 1);
    column->addWidget(new ui::MyCard(loading, 12));
    return;
  }
  const std::vector<ResumenGrupo> grupos = _controller->resumenGrupos();
  // Tests for the key, not for entries: a summary whose `registros` yields no groups still gets
  // the card with its title and reload button.
  if (!_controller->resumen() || !_controller->resumen()->contains("registros")) return;

  auto* card = new QWidget();
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(6);
  auto* header = new QHBoxLayout();
  header->addWidget(ui::MyText::titleSmall(QStringLiteral("Resumen Transaccional"), 700), 1);
  QToolButton* reload = iconButton(platform::Icons::Refresh, QStringLiteral("Actualizar resumen"),
                                   QStringLiteral("ordersSummaryRefresh"), theme.colorScheme.primary);
  connect(reload, &QToolButton::clicked, this, [this] {
    if (_controller) _controller->cargarResumen();
  });
  header->addWidget(reload);
  inner->addLayout(header);

  for (const ResumenGrupo& grupo : grupos) {
    // Which groups are open is kept in the screen, by tag, because the toggles themselves are
    // replaced on each rebuild.
    const bool expanded = _expandedGroups.contains(grupo.tag);
    auto* toggle = new QToolButton();
    toggle->setObjectName(QStringLiteral("ordersSummaryGroup"));
    toggle->setAccessibleName(grupo.tag);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setAutoRaise(true);
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toggle->setIcon(platform::Icons::icon(expanded ? platform::Icons::ChevronUp : platform::Icons::ChevronDown, 16,
                                          theme.colorScheme.onSurfaceVariant));
    toggle->setText(grupo.tag + QStringLiteral("\n") + QString::number(grupo.numordenes) +
                    QStringLiteral(" órdenes • $") + formatearValor(grupo.valor));
    toggle->setStyleSheet(QStringLiteral("QToolButton { text-align: left; color: %1; }")
                              .arg(theme.colorScheme.onSurface.name()));
    // A copy for the handler: `grupo` refers into the local vector, which is gone by the time of a
    // click.
    const QString tag = grupo.tag;
    connect(toggle, &QToolButton::clicked, this, [this, tag] {
      // `erase` returns how many entries it removed. With 1 the group was open and is now closed;
      // with 0 it was closed and is inserted.
      if (!_expandedGroups.erase(tag)) _expandedGroups.insert(tag);
      rebuild();
    });
    inner->addWidget(toggle);
    if (!expanded) continue;
    for (const ResumenItem& item : grupo.items) {
      const QColor color = resumenEstadoColor(item.estado);
      auto* box = new QWidget();
      box->setAttribute(Qt::WA_StyledBackground, true);
      QColor tint = color;
      // Only the copy is made translucent, 30 of 255 or about 12 percent; `color` stays opaque for
      // the icon and the amount. Pure red, for example, gives "rgba(255,0,0,30)".
      tint.setAlpha(30);
      box->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 6px;")
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue())
                             .arg(tint.alpha()));
      auto* row = new QHBoxLayout(box);
      row->setContentsMargins(8, 6, 8, 6);
      row->addWidget(iconLabel(estadoIcon(item.estado), 18, color));
      auto* texts = new QVBoxLayout();
      texts->setSpacing(0);
      texts->addWidget(ui::MyText::bodyMedium(item.estado, {.fontWeight = 600}));
      texts->addWidget(ui::MyText::bodySmall(QString::number(item.numordenes) + QStringLiteral(" órdenes"), {.muted = true}));
      row->addLayout(texts, 1);
      row->addWidget(ui::MyText::bodyMedium(QStringLiteral("$") + formatearValor(item.valor), {.color = color, .fontWeight = 700}));
      inner->addWidget(box);
    }
  }
  column->addWidget(new ui::MyCard(card, 12));
}

// Looks the row's number up among the stored orders, so a row listed by the back end also gets a
// badge and buttons when exactly one stored order matches. Without a match it shows its texts
// only. Icon, colour and texts follow the listed row; badges and buttons follow the stored order,
// and the two states can differ.
QWidget* DashboardScreen::makeRow(const OrdenData& orden) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const std::optional<LocalMatch> match = _controller->verificarOrdenLocal(orden.colnoorden);
  auto* row = new QWidget();
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 8, 0, 8);
  line->setSpacing(12);
  line->addWidget(iconLabel(rowIcon(orden), 22, orden.statusColor()), 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(6);
  titleRow->addWidget(ui::MyText::titleSmall(orden.colnoorden, 700));
  if (match && match->estado == QLatin1String("P")) titleRow->addWidget(badge(QStringLiteral("PEND!"), statusColors::blue()));
  if (match && match->estado == QLatin1String("E")) {
    titleRow->addWidget(badge(QStringLiteral("ENVIANDO"), statusColors::orange()));
  }
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  ui::MyText* subtitle = ui::MyText::bodySmall(orden.colclinombre + QStringLiteral("\n") + orden.colfecha,
                                               {.muted = true, .maxLines = 2});
  subtitle->setWordWrap(true);
  texts->addWidget(subtitle);
  line->addLayout(texts, 1);

  auto* right = new QVBoxLayout();
  right->setSpacing(4);
  right->addWidget(ui::MyText::bodyMedium(QStringLiteral("$") + formatearValor(orden.colneto), {.fontWeight = 700}), 0,
                   Qt::AlignRight);
  if (match) {
    auto* actions = new QHBoxLayout();
    actions->setSpacing(6);
    actions->addStretch(1);
    QPushButton* ver = actionButton(QStringLiteral("Ver"), QStringLiteral("ordersVerButton"), statusColors::blue());
    // The handlers below keep copies, because `match` ends with this call and `orden` belongs to
    // the controller's list, which can change before a click.
    const LocalMatch found = *match;
    const QString estado = orden.estado;
    connect(ver, &QPushButton::clicked, this, [found, estado] {
      auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
      if (!navigator) return;
      // The detail screen receives the state of the listed row, not `found.estado`: for a matched
      // row the back end lists as "Autorizado", it gets that word and not the stored letter.
      navigator->push(new OrdenDetailScreen(found.localId, found.empresaId, estado), QStringLiteral("orden_detail"));
    });
    actions->addWidget(ver);
    // A stored order in state "E" keeps "Ver" and its badge but gets no "Enviar", so a row marked
    // ENVIANDO cannot be sent again from here.
    if (found.estado == QLatin1String("P")) {
      QPushButton* enviar =
          actionButton(QStringLiteral("Enviar"), QStringLiteral("ordersEnviarButton"), statusColors::green());
      const QString numero = orden.colnoorden;
      connect(enviar, &QPushButton::clicked, this, [this, found, numero] {
        // `enviarOrden` takes its strings by value, so the coroutine has its own copies when a
        // rebuild removes this button together with the captured ones.
        if (_controller) _controller->enviarOrden(found.localId, found.empresaId, numero);
      });
      actions->addWidget(enviar);
    }
    right->addLayout(actions);
  }
  line->addLayout(right);
  Q_UNUSED(theme);
  return row;
}

// Reached only when loading has ended without an error and the list is empty. The wording depends
// on the controller's search text: empty means the company has nothing to show, anything else
// means the search found nothing.
QWidget* DashboardScreen::makeEmptyState() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  auto* empty = new QWidget();
  empty->setObjectName(QStringLiteral("ordersEmptyState"));
  auto* column = new QVBoxLayout(empty);
  column->setContentsMargins(0, 32, 0, 32);
  column->setSpacing(8);
  column->addWidget(iconLabel(platform::Icons::Receipt, 56, theme.colorScheme.onSurfaceVariant), 0, Qt::AlignHCenter);
  column->addWidget(ui::MyText::titleMedium(QStringLiteral("No hay órdenes"), 700, {.textAlign = Qt::AlignCenter}));
  const QString detail = _controller->searchText().isEmpty()
                             ? QStringLiteral("No hay órdenes disponibles para esta empresa")
                             : QStringLiteral("No se encontraron órdenes con ese criterio");
  column->addWidget(ui::MyText::bodyMedium(detail, {.muted = true, .textAlign = Qt::AlignCenter}));
  QPushButton* refresh = actionButton(QStringLiteral("Actualizar"), QStringLiteral("ordersEmptyRefresh"), statusColors::blue());
  refresh->setIcon(platform::Icons::icon(platform::Icons::Refresh, 16, Qt::white));
  connect(refresh, &QPushButton::clicked, this, [this] {
    if (_controller) _controller->fetchOrdenes(_controller->searchText());
  });
  column->addWidget(refresh, 0, Qt::AlignHCenter);
  return empty;
}

// Brings the dialog in line with the controller's sending at each rebuild: created when first
// needed, then reused with new progress text.
void DashboardScreen::showSending() {
  const ManualOrderSend* sending = _controller ? _controller->sending() : nullptr;
  if (sending && sending->isSending()) {
    if (!_sendingDialog) _sendingDialog = new ProgressDialog(QStringLiteral("ordersSendingDialog"), window(),
                                                         ProgressDialog::Blocks::content);
    _sendingDialog->setText(sending->progressText());
    _sendingDialog->show();
  } else if (_sendingDialog) {
    // Hidden at once, while the deletion waits for the event loop. After that the QPointer reads
    // null, and the next sending creates a new dialog.
    _sendingDialog->hide();
    _sendingDialog->deleteLater();
  }
}

}  // namespace orders
