/*
 * Draws one stored order as a page whose title bar and body are built anew by rebuild() each time
 * the controller emits changed(). The constructor creates two lasting layouts, _titleSlot and
 * _bodySlot, draws the waiting state and schedules load(). load() obtains the database and hands
 * it to the controller, whose state then selects one of three bodies: a busy indicator, an error
 * with a retry button, or the cards for the order, its lines and its totals. The cards read
 * everything from the controller, so new data reaches the page only through its signal.
 */
#include "orders/orden_detail_screen.h"

#include "orders/linea_detalle.h"
#include "orders/money_text.h"
#include "orders/orden_detail_controller.h"
#include "orders/page_fill.h"
#include "orders/screen_parts.h"
#include "orders/status_colors.h"

#include "backend/sync/money_text.h"
#include "db/db_instance.h"
#include "platform/provider_container.h"
#include "ui/app_theme.h"
#include "ui/my_card.h"
#include "ui/my_text.h"
#include "ui/pop_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orders {

namespace {

// Writes the alpha as QColor's integer from 0 to 255, so 0.1 becomes about 25. The colour is taken
// by value, which leaves the caller's own alpha as it was.
QString rgba(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// Expects the upper-cased EstadoOrden::texto, not the raw status: "Autorizado" would match none of
// these and get the Info icon.
platform::IconGlyph estadoIcon(const QString& texto) {
  if (texto == QLatin1String("PENDIENTE")) return platform::Icons::History;
  if (texto == QLatin1String("AUTORIZADO")) return platform::Icons::Check;
  if (texto == QLatin1String("PROCESADO")) return platform::Icons::CheckCircle;
  if (texto == QLatin1String("ELIMINADO")) return platform::Icons::Cancel;
  return platform::Icons::Info;
}

// Label on the left in a fixed column, value on the right.
QWidget* infoRow(const QString& label, const QString& value) {
  // The row has no parent yet; it gets one, and with it an owner, when the caller adds it to a
  // widget's layout. The other helpers here that return a widget work the same way.
  auto* row = new QWidget();
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(8);
  auto* name = ui::MyText::bodyMedium(label, {.fontWeight = 600});
  // One width for every label makes the values of separate rows line up, though each row has its
  // own layout.
  name->setFixedWidth(140);
  line->addWidget(name, 0, Qt::AlignTop);
  auto* text = ui::MyText::bodyMedium(value);
  // A long value wraps and makes the row taller; the label, aligned to the top, stays level with
  // its first line.
  text->setWordWrap(true);
  line->addWidget(text, 1);
  return row;
}

QWidget* subHeading(const QString& text) {
  auto* heading = ui::MyText::titleSmall(text, 700);
  heading->setContentsMargins(0, 8, 0, 2);
  return heading;
}

QWidget* totalRow(const QString& label, bool emphasised, double amount) {
  auto* row = new QWidget();
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  // The stretch goes to the label, so amounts of different lengths all end at the right edge.
  line->addWidget(emphasised ? ui::MyText::titleMedium(label, 700) : ui::MyText::bodyMedium(label), 1);
  line->addWidget(emphasised ? ui::MyText::titleLarge(OrdenDetailController::formatCurrency(amount), 700,
                                                      {.color = statusColors::green()})
                             : ui::MyText::bodyMedium(OrdenDetailController::formatCurrency(amount)));
  return row;
}

// A tinted box holding a line's amount.
QWidget* amountBox(const QString& label, const QString& amount, const QColor& color, bool tinted) {
  auto* box = new QWidget();
  box->setObjectName(QStringLiteral("ordersAmountBox"));
  // Makes the plain QWidget paint the background that its style sheet sets. The selector by object
  // name keeps that background and radius off the labels inside the box.
  box->setAttribute(Qt::WA_StyledBackground, true);
  box->setStyleSheet(QStringLiteral("#ordersAmountBox { background: %1; border-radius: 4px; }")
                         .arg(tinted ? rgba(color, 0.1) : rgba(statusColors::grey(), 0.12)));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(8, 4, 8, 4);
  row->addWidget(ui::MyText::bodySmall(label, {.color = color}), 1);
  // Without an amount the label stands alone; callers such as the quantity box put the value into
  // the label text itself.
  if (!amount.isEmpty()) row->addWidget(ui::MyText::bodySmall(amount, {.color = color, .fontWeight = 600}));
  return box;
}

}  // namespace

OrdenDetailScreen::OrdenDetailScreen(qint64 localId, QString empresaId, QString estado, QWidget* parent)
    : QWidget(parent),
      _controller(std::make_unique<OrdenDetailController>(localId, std::move(empresaId), std::move(estado))) {
  setObjectName(QStringLiteral("ordersOrdenDetailScreen"));
  fillOrderPage(this, ui::AppTheme::shoppingManagerTheme());
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  _titleSlot = new QVBoxLayout();
  page->addLayout(_titleSlot);
  _bodySlot = new QVBoxLayout();
  page->addLayout(_bodySlot, 1);
  // Connected before any load can start, so the signals at both the start and the end of loading
  // redraw the page.
  connect(_controller.get(), &OrdenDetailController::changed, this, &OrdenDetailScreen::rebuild);
  rebuild();
  QPointer<OrdenDetailScreen> self(this);
  // Runs once control is back in the event loop, so the constructor has finished and the waiting
  // state can appear before the database is read. With this as the context object, the call is
  // dropped if the page is destroyed first.
  QTimer::singleShot(0, this, [self] {
    if (self) self->load();
  });
}

OrdenDetailScreen::~OrdenDetailScreen() = default;

// Used for the first load and for each retry. The page may be destroyed while the database is
// awaited, so self is tested before _controller is touched, and no member is used after the second
// wait.
QCoro::Task<void> OrdenDetailScreen::load() {
  QPointer<OrdenDetailScreen> self(this);
  std::shared_ptr<db::AppDatabase> database;
  try {
    auto reading = platform::ProviderContainer::root().readAsync(db::appDatabaseProvider);
    database = co_await std::move(reading);
  } catch (...) {
  }
  if (!self) co_return;  // closed before the load: its results are dropped
  auto loading = _controller->loadOrdenDetail(database);
  co_await std::move(loading);
}

// Both slots are emptied and filled again on each call, so no pointer to a widget inside them may
// be kept from one call to the next. The body returns early for the waiting and error states,
// which leaves exactly one kind of body on the page.
void OrdenDetailScreen::rebuild() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const OrdenDetailController& c = *_controller;
  clearLayout(_titleSlot);
  auto* bar = new QWidget();
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 8, 12, 8);
  QToolButton* back = iconButton(platform::Icons::ArrowBack, QStringLiteral("Volver"), QStringLiteral("ordersBack"),
                                 theme.colorScheme.onSurface);
  connect(back, &QToolButton::clicked, this, [this] { ui::popScreen(this); });
  barRow->addWidget(back);
  // Until an order has been read numeroOrden() gives "Detalle", so the title reads "Orden
  // Detalle"; with the number 42 it becomes "Orden 000042".
  auto* title = ui::MyText::titleLarge(QStringLiteral("Orden ") + c.numeroOrden(), 700);
  title->setObjectName(QStringLiteral("ordersDetailTitle"));
  barRow->addWidget(title, 1);
  if (c.orden()) {
    // The status is the one passed to the constructor, not a value read from the loaded row; the
    // row only decides whether the chip is shown.
    const EstadoOrden estado = c.estado();
    auto* chip = new QLabel(estado.texto);
    chip->setObjectName(QStringLiteral("ordersDetailChip"));
    chip->setAccessibleName(estado.texto);
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 10px;"
                                       " font-weight: bold; }")
                            .arg(estado.color.name(), rgba(estado.color, 0.15)));
    barRow->addWidget(chip);
  }
  _titleSlot->addWidget(bar);

  clearLayout(_bodySlot);
  // Tested ahead of the error and the cards, because the page is first drawn before anything has
  // been loaded and c.orden() is still empty.
  if (c.isLoading()) {
    auto* waiting = new QWidget();
    auto* column = new QVBoxLayout(waiting);
    column->addStretch(1);
    column->addWidget(busyIndicator(160), 0, Qt::AlignHCenter);
    column->addStretch(1);
    _bodySlot->addWidget(waiting);
    return;
  }
  // This return also protects the cards: orderCard() dereferences c.orden(), which is set whenever
  // a load ends without an error.
  if (const auto& error = c.error()) {
    auto* failed = new QWidget();
    auto* column = new QVBoxLayout(failed);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(iconLabel(platform::Icons::Error, 56, statusColors::red()), 0, Qt::AlignHCenter);
    auto* text = ui::MyText::bodyMedium(*error, {.color = statusColors::red(), .textAlign = Qt::AlignCenter});
    text->setObjectName(QStringLiteral("ordersDetailError"));
    text->setWordWrap(true);
    column->addWidget(text);
    QPushButton* retry = actionButton(QStringLiteral("Reintentar"), QStringLiteral("ordersDetailRetry"),
                                      theme.colorScheme.primary);
    // The returned task is not kept; the coroutine starts at once and goes on by itself. The
    // controller clears its error and signals, so this error body gives way to the busy indicator.
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    _bodySlot->addWidget(failed);
    return;
  }
  auto* content = new QWidget();
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 4, 16, 16);
  column->setSpacing(12);
  column->addWidget(orderCard());
  column->addWidget(linesCard());
  column->addWidget(totalsCard());
  // Takes up the spare height when the order is short, so the cards stay at the top at their
  // natural size.
  column->addStretch(1);
  // Only the body scrolls; the title bar with the back button lies in the other slot and stays in
  // view.
  QScrollArea* scroll = scrollOver(content);
  scroll->setObjectName(QStringLiteral("ordersDetailContent"));
  _bodySlot->addWidget(scroll);
}

// Must be called only with an order loaded, as the date, the notes and the fallback customer text
// come from c.orden() without a test.
QWidget* OrdenDetailScreen::orderCard() {
  const OrdenDetailController& c = *_controller;
  const EstadoOrden estado = c.estado();
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(ui::MyText::titleMedium(QStringLiteral("Información de la Orden"), 700));

  auto* status = new QWidget();
  status->setObjectName(QStringLiteral("ordersDetailStatus"));
  status->setAttribute(Qt::WA_StyledBackground, true);
  status->setStyleSheet(QStringLiteral("#ordersDetailStatus { background: %1; border-radius: 6px; }")
                            .arg(rgba(estado.color, 0.1)));
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(10, 8, 10, 8);
  statusRow->setSpacing(10);
  // The white glyph relies on the solid status colour set behind it on the next line; the panel
  // around it has the same colour at a tenth of its strength.
  QLabel* icon = iconLabel(estadoIcon(estado.texto), 20, Qt::white);
  icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(estado.color.name()));
  statusRow->addWidget(icon);
  auto* statusTexts = new QVBoxLayout();
  statusTexts->setSpacing(0);
  statusTexts->addWidget(ui::MyText::bodyMedium(QStringLiteral("Estado: ") + estado.texto,
                                                {.color = estado.color, .fontWeight = 700}));
  statusTexts->addWidget(ui::MyText::bodySmall(estado.descripcion, {.color = statusColors::grey()}));
  statusRow->addLayout(statusTexts, 1);
  column->addWidget(status);

  column->addWidget(infoRow(QStringLiteral("No. Orden:"), c.numeroOrden()));
  column->addWidget(infoRow(QStringLiteral("Fecha:"), OrdenDetailController::formatDate(c.orden()->fecha)));
  // Present only when the customer was found, names a payment term, and that term was found too;
  // otherwise the row is left out.
  if (const auto& due = c.fechaVencimiento()) {
    column->addWidget(infoRow(QStringLiteral("Fecha Vencimiento:"), OrdenDetailController::formatDate(*due)));
  }
  const auto& cliente = c.cliente();
  if (cliente) column->addWidget(subHeading(QStringLiteral("Información del Cliente")));
  // When the customer has no stored row, the customer code saved in the order takes the place of
  // the name, and the contact and commercial rows below are skipped.
  column->addWidget(infoRow(QStringLiteral("Cliente:"), cliente ? cliente->nombreRazonsocial : c.orden()->cliente));
  if (cliente) {
    column->addWidget(infoRow(QStringLiteral("Identificación:"), cliente->idt));
    column->addWidget(infoRow(QStringLiteral("Teléfono:"), cliente->telefono));
    // Address, email and seller are left out when empty, while identification and telephone keep
    // their rows even without a value.
    if (!cliente->direccion.isEmpty()) column->addWidget(infoRow(QStringLiteral("Dirección:"), cliente->direccion));
    if (!cliente->email.isEmpty()) column->addWidget(infoRow(QStringLiteral("Email:"), cliente->email));
    if (!cliente->vendedor.isEmpty()) column->addWidget(infoRow(QStringLiteral("Vendedor:"), cliente->vendedor));
    column->addWidget(subHeading(QStringLiteral("Información Comercial")));
    // The code is shown only together with its description, so a term that could not be found
    // gives no row at all. The price type below follows the same rule.
    if (const auto& term = c.terminoDescripcion()) {
      column->addWidget(infoRow(QStringLiteral("Término de Pago:"), cliente->termino + QStringLiteral(" - ") + *term));
    }
    if (const auto& type = c.tipoPrecioDescripcion()) {
      column->addWidget(infoRow(QStringLiteral("Tipo de Precio:"), cliente->tipoPrecio + QStringLiteral(" - ") + *type));
    }
  }
  column->addWidget(subHeading(QStringLiteral("Observaciones")));
  // A missing note and an empty one end up alike, both shown as "Sin notas".
  const QString notas = c.orden()->notas.value_or(QString());
  column->addWidget(infoRow(QStringLiteral("Notas:"), notas.isEmpty() ? QStringLiteral("Sin notas") : notas));
  return new ui::MyCard(content, 16);
}

QWidget* OrdenDetailScreen::linesCard() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const auto& lineas = _controller->lineas();
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(ui::MyText::titleMedium(QStringLiteral("Productos (%1)").arg(lineas.size()), 700));
  // Keeps the controller's order, ascending by line number. The divider goes before each item but
  // the first, so three lines get two dividers; with no lines the card holds only the heading
  // "Productos (0)".
  for (int i = 0; i < static_cast<int>(lineas.size()); ++i) {
    if (i > 0) column->addWidget(divider(theme));
    column->addWidget(lineItem(lineas[i], i));
  }
  return new ui::MyCard(content, 16);
}

QWidget* OrdenDetailScreen::lineItem(const db::Ordenes1Data& line, int index) {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  // The same calculation that calculateTotals() uses, so the discounts and taxes shown on the
  // lines are those added up in the totals card.
  const LineaDetalle d = LineaDetalle::of(line);
  auto* item = new QWidget();
  // The position makes the object name unique within the page, even when the same product appears
  // on two lines.
  item->setObjectName(QStringLiteral("ordersDetailLine%1").arg(index));
  item->setAccessibleName(line.producto);
  auto* column = new QVBoxLayout(item);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(4);
  auto* first = new QHBoxLayout();
  auto* names = new QVBoxLayout();
  names->setSpacing(0);
  names->addWidget(ui::MyText::titleSmall(line.producto, 700));
  // The name is missing when the product has no row or its lookup failed; the line then shows just
  // the product code.
  if (_controller->nombresProductos().contains(line.producto)) {
    auto* description = ui::MyText::bodySmall(_controller->nombresProductos().value(line.producto),
                                              {.muted = true, .maxLines = 2, .overflow = ui::TextOverflow::ellipsis});
    description->setWordWrap(true);
    names->addWidget(description);
  }
  first->addLayout(names, 1);
  first->addWidget(ui::MyText::titleSmall(OrdenDetailController::formatCurrency(d.total), 700,
                                          {.color = statusColors::green()}),
                   0, Qt::AlignTop);
  column->addLayout(first);
  auto* boxes = new QHBoxLayout();
  boxes->setSpacing(8);
  // decimalText keeps fractions of a unit and always shows a decimal: 2 reads "Cantidad: 2.0" and
  // 2.5 reads "Cantidad: 2.5".
  boxes->addWidget(amountBox(QStringLiteral("Cantidad: ") + decimalText(line.cantidad), QString(),
                             theme.colorScheme.onSurface, false));
  boxes->addWidget(amountBox(QStringLiteral("Precio: ") + OrdenDetailController::formatCurrency(line.precio), QString(),
                             theme.colorScheme.onSurface, false));
  column->addLayout(boxes);
  column->addWidget(amountBox(QStringLiteral("Subtotal: "), OrdenDetailController::formatCurrency(line.subtotal),
                              theme.colorScheme.onSurface, false));
  // line.descuento is the percentage and d.descuento the amount in money: 10 percent on a subtotal
  // of 100 reads "Descuento 10.0%:" with "- $10.00". A line without a discount gets no box.
  if (line.descuento > 0) {
    column->addWidget(amountBox(QStringLiteral("Descuento ") + backend::fixedText(line.descuento, 1) + QStringLiteral("%: "),
                                QStringLiteral("- ") + OrdenDetailController::formatCurrency(d.descuento),
                                theme.colorScheme.error, true));
  }
  // A taxable line at 0 percent gets neither this box nor the exempt one below, which depends on
  // gravado alone.
  if (d.gravado && d.porcentajeIva > 0) {
    column->addWidget(amountBox(QStringLiteral("IVA ") + backend::fixedText(d.porcentajeIva, 1) + QStringLiteral("%: "),
                                QStringLiteral("+ ") + OrdenDetailController::formatCurrency(d.impuesto),
                                theme.colorScheme.primary, true));
  }
  if (!d.gravado) {
    column->addWidget(amountBox(QStringLiteral("Producto exento de IVA"), QString(), statusColors::grey(), false));
  }
  return item;
}

// Shows the sums the controller has already made and adds up nothing itself. The discount appears
// as a positive amount, without the minus sign of the line boxes, though the total has it
// subtracted.
QWidget* OrdenDetailScreen::totalsCard() {
  const ui::ThemeData& theme = ui::AppTheme::shoppingManagerTheme();
  const OrdenDetailController& c = *_controller;
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(ui::MyText::titleMedium(QStringLiteral("Resumen de Totales"), 700));
  column->addWidget(totalRow(QStringLiteral("Subtotal:"), false, c.subtotal()));
  column->addWidget(totalRow(QStringLiteral("Descuento:"), false, c.descuento()));
  column->addWidget(totalRow(QStringLiteral("Impuestos:"), false, c.impuestos()));
  column->addWidget(divider(theme));
  QWidget* total = totalRow(QStringLiteral("TOTAL:"), true, c.total());
  total->setObjectName(QStringLiteral("ordersDetailTotal"));
  column->addWidget(total);
  return new ui::MyCard(content, 16);
}

}  // namespace orders
