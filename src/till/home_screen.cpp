/*
 * Builds the page of recent sales once, then redraws it from its controller's state. The
 * constructor registers the controller, creates the fixed widgets and connects the controller's
 * change signal to rebuild, which refreshes titles, logo and chips and makes the sale cards anew.
 * Clicks go the other way: refresh, the chips and the print buttons call the controller and leave
 * the redraw to that signal. The till's description and the print result are awaited in coroutines
 * that hold a guarded pointer, since the page may be gone when they resume.
 */
#include "till/home_screen.h"

#include "till/home_controller.h"
#include "till/page_style.h"
#include "till/screen_parts.h"
#include "backend/start_data.h"

#include "backend/auth_storage.h"
#include "platform/icons.h"
#include "platform/navigator.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "pos/cash_close/cierre_controller.h"
#include "pos/cash_close/cierre_screen.h"
#include "ui/app_theme.h"
#include "ui/my_card.h"
#include "ui/my_text.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace till {

namespace {

// The values are positions in the stacked widget. The constructor inserts the pages in this same
// ascending order, because an index beyond the current count would simply append.
enum Page { kLoadingPage = 0, kEmptyPage = 1, kListPage = 2 };

const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xD3, 0x2F, 0x2F);
constexpr int kLogoSize = 44;

// Three parallel arrays: position i is one chip in each of them, and also in _chips. A new filter
// needs an entry in all three and a higher bound in the two loops that run to 3.
const VentaFiltro kFiltros[] = {VentaFiltro::todas, VentaFiltro::pendientes, VentaFiltro::error};
const char* const kChipLabels[] = {"Todas", "Pendientes (enviar)", "Error"};
const char* const kChipNames[] = {"filtroTodas", "filtroPendientes", "filtroError"};

// Gives a null pixmap when the bytes are no readable image, which rebuild treats like a missing
// logo. The picture is scaled until it covers the square and the overhang is cut evenly: 100x50
// becomes 88x44 and is drawn at x = (44 - 88) / 2 = -22, so its middle 44 columns show.
QPixmap circleLogo(const QByteArray& bytes) {
  QPixmap source;
  if (!source.loadFromData(bytes)) return {};
  const QPixmap scaled =
      source.scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  QPixmap round(kLogoSize, kLogoSize);
  // A new pixmap has undefined content, so the corners outside the circle must be cleared before
  // painting.
  round.fill(Qt::transparent);
  QPainter painter(&round);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath circle;
  circle.addEllipse(0, 0, kLogoSize, kLogoSize);
  painter.setClipPath(circle);
  painter.drawPixmap((kLogoSize - scaled.width()) / 2, (kLogoSize - scaled.height()) / 2, scaled);
  return round;
}

}  // namespace

// The locale is fixed so that the month does not change with the system's language. Zero is a real
// date, not a missing one: 01/Jan/70 in UTC, 31/Dec/69 in zones west of it.
QString HomeScreen::fechaText(const std::optional<qint64>& millis) {
  if (!millis) return {};
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(*millis, Qt::LocalTime);
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(when, QStringLiteral("dd/MMM/yy"));
}

// QString::number ignores the locale, so there is a decimal point and no thousands separator:
// 1234.5 gives "$1234.50", and -5 gives "$-5.00".
QString HomeScreen::moneyText(double amount) { return QStringLiteral("$") + QString::number(amount, 'f', 2); }

HomeScreen::HomeScreen(std::shared_ptr<db::AppDatabase> database, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("homeScreen"));
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  fillPage(this, theme);
  // The locator starts the controller (logo and list) when it registers it.
  _controller = &platform::ServiceLocator::instance().put<HomeController>(
      std::make_shared<HomeController>(std::move(database)), {.owner = this});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Top bar: trade name, title and logo.
  auto* head = new QWidget();
  auto* headRow = new QHBoxLayout(head);
  headRow->setContentsMargins(0, 0, 0, 0);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  // Both titles start empty; rebuild sets their text.
  _tradeName = ui::MyText::bodySmall(QString(), {.muted = true, .maxLines = 1, .overflow = ui::TextOverflow::ellipsis});
  _tradeName->setObjectName(QStringLiteral("homeTradeName"));
  titles->addWidget(_tradeName);
  _title = ui::MyText::titleMedium(QString(), 600, {.maxLines = 1, .overflow = ui::TextOverflow::ellipsis});
  _title->setObjectName(QStringLiteral("homeTitle"));
  titles->addWidget(_title);
  headRow->addLayout(titles, 1);
  // Becomes null when the page is destroyed. The click handlers below and the coroutine at the end
  // of the constructor each take a copy.
  QPointer<HomeScreen> self(this);
  auto* refresh = new QToolButton();
  refresh->setObjectName(QStringLiteral("homeRefresh"));
  refresh->setToolTip(QStringLiteral("Actualizar"));
  refresh->setAccessibleName(QStringLiteral("Actualizar"));
  refresh->setAutoRaise(true);
  refresh->setIcon(platform::Icons::icon(platform::Icons::Refresh, 22, theme.colorScheme.primary));
  connect(refresh, &QToolButton::clicked, this, [self] {
    // The returned task is dropped on purpose: a QCoro task starts at the call and runs on without
    // its handle.
    if (self) self->_controller->loadVentas();
  });
  headRow->addWidget(refresh);
  _logo = new QLabel();
  _logo->setObjectName(QStringLiteral("homeLogo"));
  _logo->setFixedSize(kLogoSize, kLogoSize);
  _logo->setAlignment(Qt::AlignCenter);
  headRow->addWidget(_logo);
  column->addWidget(tabBar(head, theme));

  // Filter chips.
  auto* chips = new QWidget();
  auto* chipRow = new QHBoxLayout(chips);
  chipRow->setContentsMargins(16, 0, 16, 8);
  chipRow->setSpacing(8);
  for (int i = 0; i < 3; ++i) {
    auto* chip = new QPushButton(QString::fromUtf8(kChipLabels[i]));
    chip->setObjectName(QString::fromLatin1(kChipNames[i]));
    chip->setAccessibleName(chip->text());
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    // A copy for each turn of the loop, so that every handler keeps its own filter.
    const VentaFiltro value = kFiltros[i];
    connect(chip, &QPushButton::clicked, this, [self, value] {
      if (self) self->_controller->setFiltroVentas(value);
    });
    chipRow->addWidget(chip);
    _chips.push_back(chip);
  }
  chipRow->addStretch(1);
  column->addWidget(chips);

  // Loading, empty, list.
  _pages = new QStackedWidget();
  auto* loading = new QWidget();
  auto* loadingBox = new QVBoxLayout(loading);
  loadingBox->addStretch(1);
  loadingBox->addWidget(busyIndicator(QStringLiteral("homeLoading"), 160), 0, Qt::AlignHCenter);
  loadingBox->addStretch(1);
  _pages->insertWidget(kLoadingPage, loading);
  auto* empty = new QWidget();
  auto* emptyBox = new QVBoxLayout(empty);
  emptyBox->setContentsMargins(16, 120, 16, 16);
  auto* none = ui::MyText::bodyMedium(QStringLiteral("No hay ventas disponibles"), {.textAlign = Qt::AlignCenter});
  none->setObjectName(QStringLiteral("homeEmpty"));
  emptyBox->addWidget(none);
  emptyBox->addStretch(1);
  _pages->insertWidget(kEmptyPage, empty);
  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("homeList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* listContent = new QWidget();
  listContent->setAutoFillBackground(false);
  _list = new QVBoxLayout(listContent);
  _list->setContentsMargins(16, 4, 16, 80);
  _list->setSpacing(8);
  scroll->setWidget(listContent);
  _pages->insertWidget(kListPage, scroll);
  column->addWidget(_pages, 1);

  // "Cerrar caja", wide, at the foot.
  auto* closeContent = new QWidget();
  auto* closeRow = new QHBoxLayout(closeContent);
  closeRow->setContentsMargins(0, 0, 0, 0);
  auto* lock = new QLabel();
  lock->setPixmap(platform::Icons::pixmap(platform::Icons::LockClosed, 20, theme.colorScheme.onPrimary));
  closeRow->addWidget(lock);
  closeRow->addWidget(ui::MyText::labelLarge(QStringLiteral("Cerrar caja"),
                                             {.color = theme.colorScheme.onPrimary, .fontWeight = 600}));
  auto* closeButton = new ui::MyButton(
      theme.colorScheme.primary, closeContent,
      [] {
        // The navigator is looked up at the click, not when the page is built. Without one the
        // click does nothing, and no close screen is created that nobody would own.
        if (auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>()) {
          navigator->push(new pos::CierreScreen(), QStringLiteral("/cierre"));
        }
      },
      QMargins(48, 12, 48, 12), 24, 4);
  closeButton->setObjectName(QStringLiteral("homeCerrarCaja"));
  closeButton->setAccessibleName(QStringLiteral("Cerrar caja"));
  auto* foot = new QHBoxLayout();
  foot->setContentsMargins(16, 8, 16, 12);
  foot->addStretch(1);
  foot->addWidget(closeButton);
  foot->addStretch(1);
  column->addLayout(foot);

  // Registration above may already have changed the controller's state before this connection
  // exists, so the direct rebuild after it picks up whatever was missed. Both must stay below the
  // creation of the widgets, since rebuild uses the titles, logo, chips, pages and list without
  // null checks.
  connect(_controller, &HomeController::changed, this, &HomeScreen::rebuild);
  rebuild();

  // The till's description, once.
  [](QPointer<HomeScreen> page) -> QCoro::Task<void> {
    // The page comes in as a parameter, not a capture: parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda. It needs no check here, as the
    // body runs at once, still inside the constructor.
    auto asking = page->_controller->getCajaDescripcion();
    const std::optional<QString> description = co_await std::move(asking);
    // Without a description the title keeps its empty brackets, "Ventas recientes ()".
    if (!page || !description) co_return;
    page->_cajaDescripcion = *description;
    page->rebuild();
  }(self);
}

HomeScreen::~HomeScreen() = default;

// Redraws everything that varies, whatever the change was. It can run at any time after
// construction, so nothing outside it should hold on to a sale card or to an earlier title label.
void HomeScreen::rebuild() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  const HomeController& c = *_controller;
  const backend::Json session = backend::AuthStorage::getUserData().value_or(backend::Json::object());
  // retext returns the label to use from now on, so the member must take its result.
  _tradeName = retext(_tradeName, backend::StartData::text(session, "cianomcomp"));
  _title = retext(_title,
                  QStringLiteral("Ventas recientes (") + _cajaDescripcion + QStringLiteral(")"));

  const QPixmap logo = c.logoBytes ? circleLogo(*c.logoBytes) : QPixmap();
  if (!logo.isNull()) {
    _logo->setPixmap(logo);
    // Removes the grey disc that an earlier call without a logo may have left behind the picture.
    _logo->setStyleSheet(QString());
  } else {
    _logo->setPixmap(platform::Icons::pixmap(platform::Icons::ImageMissing, 22, QColor(0x75, 0x75, 0x75)));
    _logo->setStyleSheet(QStringLiteral("background: #E0E0E0; border-radius: %1px;").arg(kLogoSize / 2));
  }

  for (int i = 0; i < 3; ++i) {
    const bool selected = kFiltros[i] == c.filtro;
    // An alpha of 60 out of 255 is a tint of about 24%. The style sheet needs the HexArgb form
    // below, because the plain colour name drops the alpha.
    QColor chipBackground = theme.colorScheme.primary;
    chipBackground.setAlpha(60);
    _chips[i]->setChecked(selected);
    _chips[i]->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 6px 12px; "
                       "background: %2; color: %3; font-weight: %4; }")
            .arg(theme.dividerColor.name(), selected ? chipBackground.name(QColor::HexArgb) : QStringLiteral("transparent"),
                 selected ? theme.colorScheme.primary.name() : theme.colorScheme.onSurface.name(),
                 selected ? QStringLiteral("700") : QStringLiteral("400")));
  }

  // Loading wins over the content: a refresh over 12 sales shows the indicator, not the old list.
  _pages->setCurrentIndex(c.isLoading ? kLoadingPage : c.ventas.empty() ? kEmptyPage : kListPage);
  // takeAt hands over the layout item but does not delete its widget, so both are disposed of
  // here. The closing stretch has no widget and loses only its item.
  while (QLayoutItem* item = _list->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Deletion waits for the event loop, so the old card is hidden now or it would stay visible
      // beside the new ones. An immediate delete could destroy a print button whose click is still
      // being handled, should that click lead to a rebuild.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  for (int i = 0; i < static_cast<int>(c.ventas.size()); ++i) _list->addWidget(tile(c.ventas[i], i));
  _list->addStretch(1);
}

// Builds the card of one sale. The index is the sale's position in the controller's list; it names
// the card's widgets and tells print which sale is meant, so it holds only until the list changes.
QWidget* HomeScreen::tile(const VentaItem& item, int index) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingTheme();
  const bool printable = item.printable();
  // The state is recognised by its label text, so these literals must match the labels the
  // controller assigns. An unmatched label falls back to the neutral colours.
  const bool isError = item.estadoLabel == QLatin1String("Error");
  const bool sent = item.estadoLabel == QLatin1String("Enviada");

  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* icon = new QLabel();
  const QColor iconColor = isError ? kRed
                           : sent  ? kGreen
                           : item.estadoLabel == QLatin1String("Cerrada") ? theme.colorScheme.primary
                                                                          : theme.colorScheme.onSurfaceVariant;
  icon->setPixmap(platform::Icons::pixmap(platform::Icons::Receipt, 26, iconColor));
  row->addWidget(icon, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(6);
  auto* titleRow = new QHBoxLayout();
  titleRow->addWidget(ui::MyText::titleSmall(item.clienteNombre, 700,
                                             {.maxLines = 1, .overflow = ui::TextOverflow::ellipsis}),
                      1);
  auto* total = ui::MyText::titleSmall(moneyText(item.total), 700);
  total->setObjectName(QStringLiteral("ventaTotal%1").arg(index));
  titleRow->addWidget(total);
  texts->addLayout(titleRow);
  auto* dateRow = new QHBoxLayout();
  dateRow->setSpacing(4);
  QColor labelColor = theme.colorScheme.onSurface;
  labelColor.setAlpha(200);
  dateRow->addWidget(ui::MyText::bodySmall(QStringLiteral("Fecha: "), {.color = labelColor, .fontWeight = 600}));
  dateRow->addWidget(ui::MyText::bodySmall(fechaText(item.fecha)));
  dateRow->addSpacing(12);
  auto* estado = ui::MyText::bodySmall(item.estadoLabel, {.color = isError ? kRed
                                                                   : sent  ? kGreen
                                                                           : theme.colorScheme.onSurface,
                                                          .fontWeight = 700});
  estado->setObjectName(QStringLiteral("ventaEstado%1").arg(index));
  dateRow->addWidget(estado);
  dateRow->addStretch(1);
  texts->addLayout(dateRow);
  auto* detail = ui::MyText::bodySmall((isError ? QStringLiteral("Error: ") : QStringLiteral("Notas: ")) + item.detalle,
                                       {.muted = true, .maxLines = 2, .overflow = ui::TextOverflow::ellipsis});
  detail->setObjectName(QStringLiteral("ventaDetalle%1").arg(index));
  texts->addWidget(detail);
  row->addLayout(texts, 1);

  auto* printButton = new QToolButton();
  printButton->setObjectName(QStringLiteral("ventaPrint%1").arg(index));
  const QString tip = printable ? QStringLiteral("Imprimir ticket") : QStringLiteral("Solo imprimir ventas Cerradas/Enviadas");
  printButton->setToolTip(tip);
  printButton->setAccessibleName(tip);
  printButton->setAutoRaise(true);
  printButton->setIcon(platform::Icons::icon(platform::Icons::Printer, 22,
                                             printable ? theme.colorScheme.primary : QColor(Qt::gray)));
  printButton->setIconSize(QSize(22, 22));
  // One running print disables the button on every card, but the tip and icon colour depend on the
  // sale alone. The flag is read only here, so a change to it shows after the next rebuild.
  printButton->setEnabled(printable && !_controller->isPrinting);
  connect(printButton, &QToolButton::clicked, this, [this, index] { print(index); });
  row->addWidget(printButton, 0, Qt::AlignVCenter);

  auto* card = new ui::MyCard(content, 12, 8);
  card->setObjectName(QStringLiteral("venta%1").arg(index));
  return card;
}

void HomeScreen::print(int index) {
  // The index was fixed when the card was built; if the list has shrunk since, the click is
  // ignored.
  if (index < 0 || index >= static_cast<int>(_controller->ventas.size())) return;
  // The sale is passed by value because the list may be reloaded while the print is awaited, which
  // would leave a reference into it dangling.
  [](QPointer<HomeScreen> page, db::VentaspData venta) -> QCoro::Task<void> {
    auto printing = page->_controller->printVenta(std::move(venta));
    // The local variable named printing does not hide the namespace here: before "::" only
    // namespaces and types are looked up.
    const printing::PrintResult result = co_await std::move(printing);
    if (!page) co_return;
    QString message = result.message;
    // The result's own message comes first; the fixed texts fill in only when it is empty.
    if (message.isEmpty()) message = result.ok ? QStringLiteral("Ticket impreso") : QStringLiteral("Error imprimiendo");
    if (auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>()) {
      platform::Notice notice;
      notice.message = message;
      notices->show(notice);
    }
  }(QPointer<HomeScreen>(this), _controller->ventas[index].venta);
}

}  // namespace till
