#include "orders/dashboard_screen.h"

#include "orders/money_text.h"
#include "orders/order_summary.h"
#include "orders/orden_data.h"
#include "orders/page_fill.h"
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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orders {

namespace {

DashboardScreen::DetailPage& detailPage() {
  static DashboardScreen::DetailPage page;
  return page;
}

// The modal progress of a manual send: neither a click outside nor Escape closes it.
class SendingDialog : public QDialog {
 public:
  explicit SendingDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ordersSendingDialog"));
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(16);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);
    bar->setMaximumWidth(80);
    row->addWidget(bar);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("ordersSendingText"));
    row->addWidget(label);
  }
  void reject() override {}

  QLabel* label = nullptr;
};

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    if (QLayout* inner = item->layout()) {
      clearLayout(inner);
      delete inner;
    }
    delete item;
  }
}

QLabel* iconLabel(platform::IconGlyph glyph, int size, const QColor& color) {
  auto* label = new QLabel();
  label->setPixmap(platform::Icons::pixmap(glyph, size, color));
  label->setFixedSize(size + 8, size + 8);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

platform::IconGlyph rowIcon(const OrdenData& orden) {
  if (orden.isLocal) return orden.estado == QLatin1String("ENVIANDO") ? platform::Icons::Upload : platform::Icons::Receipt;
  if (orden.estado == QLatin1String("Procesado")) return platform::Icons::CheckCircle;
  if (orden.estado == QLatin1String("Autorizado")) return platform::Icons::Check;
  return platform::Icons::List;
}

platform::IconGlyph estadoIcon(const QString& estado) {
  const QString name = estado.toLower();
  if (name == QLatin1String("autorizadas")) return platform::Icons::Check;
  if (name == QLatin1String("procesadas")) return platform::Icons::CheckCircle;
  if (name == QLatin1String("pendientes")) return platform::Icons::List;
  if (name == QLatin1String("anuladas")) return platform::Icons::Cancel;
  return platform::Icons::Receipt;
}

QLabel* badge(const QString& text, const QColor& color) {
  auto* label = new QLabel(text);
  label->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 4px; padding: 1px 6px;"
                                      " font-size: 10px; font-weight: bold; }")
                           .arg(color.name()));
  return label;
}

QPushButton* actionButton(const QString& text, const QString& objectName, const QColor& color) {
  auto* button = new QPushButton(text);
  button->setObjectName(objectName);
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 4px;"
                                       " padding: 4px 12px; font-weight: bold; }")
                            .arg(color.name()));
  return button;
}

QToolButton* iconButton(platform::IconGlyph glyph, const QString& name, const QString& objectName, const QColor& color) {
  auto* button = new QToolButton();
  button->setObjectName(objectName);
  button->setAccessibleName(name);
  button->setToolTip(name);
  button->setAutoRaise(true);
  button->setIcon(platform::Icons::icon(glyph, 20, color));
  button->setIconSize(QSize(20, 20));
  return button;
}

}  // namespace

void DashboardScreen::setDetailPage(DetailPage page) { detailPage() = std::move(page); }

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
  _search = new QLineEdit(content);
  _search->setObjectName(QStringLiteral("ordersSearchField"));
  _search->setPlaceholderText(QStringLiteral("Buscar órdenes (mín. 4 caracteres)..."));
  _search->setAccessibleName(QStringLiteral("Buscar órdenes"));
  _search->setMinimumHeight(40);
  _search->addAction(platform::Icons::icon(platform::Icons::Search, 18, theme.colorScheme.onSurfaceVariant),
                     QLineEdit::LeadingPosition);
  _search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                        " border-radius: 8px; padding: 2px 8px; }")
                             .arg(theme.colorScheme.surface.name(), theme.colorScheme.onSurface.name(),
                                  theme.dividerColor.name()));
  _clearSearch = iconButton(platform::Icons::Close, QStringLiteral("Limpiar búsqueda"),
                            QStringLiteral("ordersClearSearch"), theme.colorScheme.onSurfaceVariant);
  auto* searchRow = new QHBoxLayout();
  searchRow->addWidget(_search, 1);
  searchRow->addWidget(_clearSearch);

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
  column->addStretch(1);

  connect(_refresh, &QToolButton::clicked, this, [this] {
    if (_controller) _controller->fetchOrdenes(_controller->searchText());
  });
  connect(_search, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (_controller) _controller->onSearchChanged(text);
  });
  connect(_clearSearch, &QToolButton::clicked, this, [this] {
    _search->clear();
    if (_controller) _controller->clearSearch();
  });

  rebuild();
  QPointer<DashboardScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->start();
  });
}

DashboardScreen::~DashboardScreen() {
  if (_sendingDialog) delete _sendingDialog;
}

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
  // A controller already registered under the tag (by an earlier page) is the one shown.
  DashboardController& controller = platform::ServiceLocator::instance().put<DashboardController>(
      std::make_shared<DashboardController>(database),
      {.tag = QString::fromLatin1(DashboardController::kTag), .owner = this});
  _controller = &controller;
  connect(_controller, &DashboardController::changed, this, &DashboardScreen::rebuild);
  rebuild();
  std::shared_ptr<backend::ApiService> api;
  try {
    api = platform::ProviderContainer::root().read(backend::apiServiceProvider);
  } catch (...) {
  }
  co_await _controller->init(api);
  if (!self || !_controller) co_return;
  co_await _controller->cargarResumen();
}

void DashboardScreen::refreshLogo() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  QPixmap logo;
  if (_controller && _controller->logoBytes()) logo.loadFromData(*_controller->logoBytes());
  if (!logo.isNull()) {
    _logo->setStyleSheet(QString());
    _logo->setPixmap(logo.scaled(40, 40, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
  } else {
    _logo->setStyleSheet(QStringLiteral("background: %1;").arg(theme.dividerColor.name()));
    _logo->setPixmap(platform::Icons::pixmap(platform::Icons::ImageMissing, 20, theme.colorScheme.onSurfaceVariant));
  }
}

void DashboardScreen::rebuild() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  refreshLogo();
  clearLayout(_bodyColumn);
  clearLayout(_listColumn);
  const QString searchText = _controller ? _controller->searchText() : QString();
  if (_search->text() != searchText) _search->setText(searchText);
  _clearSearch->setVisible(!searchText.isEmpty());
  showSending();

  if (!_controller || _controller->isLoading()) {
    auto* spinner = new QProgressBar();
    spinner->setObjectName(QStringLiteral("ordersLoading"));
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(160);
    spinner->setTextVisible(false);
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
    if (i > 0) {
      auto* line = new QFrame();
      line->setFrameShape(QFrame::HLine);
      line->setStyleSheet(QStringLiteral("color: %1;").arg(theme.dividerColor.name()));
      _listColumn->addWidget(line);
    }
    QWidget* row = makeRow(ordenes[i]);
    row->setObjectName(QStringLiteral("ordersRow%1").arg(i));
    _listColumn->addWidget(row);
  }
}

void DashboardScreen::rebuildSummary(QVBoxLayout* column) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  if (_controller->cargandoResumen()) {
    auto* loading = new QWidget();
    auto* row = new QHBoxLayout(loading);
    auto* spinner = new QProgressBar();
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(48);
    spinner->setTextVisible(false);
    row->addWidget(spinner);
    row->addWidget(ui::MyText::bodyMedium(QStringLiteral("Cargando resumen..."), {.muted = true}), 1);
    column->addWidget(new ui::MyCard(loading, 12));
    return;
  }
  const std::vector<ResumenGrupo> grupos = _controller->resumenGrupos();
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
    const QString tag = grupo.tag;
    connect(toggle, &QToolButton::clicked, this, [this, tag] {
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
    const LocalMatch found = *match;
    const QString estado = orden.estado;
    connect(ver, &QPushButton::clicked, this, [found, estado] {
      auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
      if (!navigator || !detailPage()) return;
      navigator->push(detailPage()(found.localId, found.empresaId, estado));
    });
    actions->addWidget(ver);
    if (found.estado == QLatin1String("P")) {
      QPushButton* enviar =
          actionButton(QStringLiteral("Enviar"), QStringLiteral("ordersEnviarButton"), statusColors::green());
      const QString numero = orden.colnoorden;
      connect(enviar, &QPushButton::clicked, this, [this, found, numero] {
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

void DashboardScreen::showSending() {
  const ManualOrderSend* sending = _controller ? _controller->sending() : nullptr;
  if (sending && sending->isSending()) {
    if (!_sendingDialog) _sendingDialog = new SendingDialog(window());
    static_cast<SendingDialog*>(_sendingDialog.data())->label->setText(sending->progressText());
    _sendingDialog->show();
  } else if (_sendingDialog) {
    _sendingDialog->hide();
    _sendingDialog->deleteLater();
  }
}

}  // namespace orders
