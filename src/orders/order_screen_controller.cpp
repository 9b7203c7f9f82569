/*
 * Runs the order screen between the order model and the customer chosen in the flow: it loads that
 * customer's data, checks typed quantities and discounts before they reach a line, and saves the
 * order. Opening and later flow changes both go through loadCliente, and changed() tells the
 * screen to redraw. Edits come back as accepted or refused, and a refusal is explained in a
 * notice. Saving moves the state from open to saving, then to saved, or back to open on failure.
 * Most operations are coroutines that can outlive this object, so they hold a QPointer to it and
 * test it after waiting.
 */
#include "orders/order_screen_controller.h"

#include "backend/auth_storage.h"
#include "backend/sync/money_text.h"
#include "backend/sync/sync_log.h"
#include "db/app_database.h"
#include "orders/dashboard_controller.h"
#include "orders/products_flow_controller.h"
#include "orders/session.h"
#include "orders/status_colors.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "pos/typed_amount.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orders {

OrderScreenController::OrderScreenController(OrderController& order, ProductsFlowController& flow, QWidget* page)
    : _order(order), _flow(flow), _page(page) {
  // A flow without a database leaves the order with whichever one it already had.
  if (_flow.db()) _order.setDb(_flow.db());
  connect(&_flow, &ProductsFlowController::changed, this, &OrderScreenController::onFlowChanged);
}

// Uses no member of the controller, so coroutines can still report a result after the screen is
// gone. The text is logged first and so is kept even when no Notices service is registered.
void OrderScreenController::notify(const QString& text, const QColor& color, int durationMs) {
  platform::logLine(text);
  if (auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>()) {
    notices->show(platform::Notice{.message = text,
                                   .position = platform::Notice::Position::Bottom,
                                   .durationMs = durationMs,
                                   .background = color,
                                   .foreground = QColor(Qt::white)});
  }
}

QString OrderScreenController::empresaNombre() {
  const backend::Json session = backend::AuthStorage::getUserData().value_or(backend::Json::object());
  // The keys are tried in order, and a null value counts as missing. With no stored session the
  // empty object matches neither, which leads to the generic name below.
  for (const char* key : {"cianomcomp", "ciarazonsocial"}) {
    const auto it = session.find(key);
    if (it != session.end() && !it->is_null()) return backend::jsonText(*it);
  }
  return QStringLiteral("Empresa");
}

// Has three outcomes: the active row's description, "Tipo de Precio " plus the code when no active
// row matches, or the bare code when the query throws. The order must already have a database;
// loadCliente checks that before calling.
QString OrderScreenController::descripcionTipoPrecio(const QString& code, const QString& empresa) {
  try {
    auto& t = _order.db()->tipoprecio();
    const auto row = _order.db()
                         ->select(t)
                         .where(t.empresaId.eq(empresa) && t.precio.eq(code) && t.estado.eq(QStringLiteral("A")))
                         .getSingleOrNull();
    return row ? row->descripcion : QStringLiteral("Tipo de Precio ") + code;
  } catch (...) {
    return code;
  }
}

// Discount permission is read first, even if no customer is chosen. The customer's data and then
// the delivery places follow, and changed() is emitted once at the end. Any step that finds the
// controller gone or its load overtaken ends the chain without a signal.
QCoro::Task<void> OrderScreenController::open() {
  QPointer<OrderScreenController> self(this);
  auto permission = _order.verificarPermisosDescuentos();
  co_await std::move(permission);
  if (!self || !_flow.clienteSeleccionado() || !_order.db()) co_return;
  // A copy, because the flow's selection can change during the waits below.
  const ClienteInfo cliente = *_flow.clienteSeleccionado();
  auto loading = loadCliente(cliente);
  if (!co_await std::move(loading) || !self) co_return;
  auto places = _order.cargarDirecciones(cliente.idt);
  co_await std::move(places);
  if (self) emit changed();
}

// Returns false when the result no longer applies, and callers then emit nothing. The customer is
// taken by value because the coroutine goes on using it after suspending.
QCoro::Task<bool> OrderScreenController::loadCliente(ClienteInfo cliente) {
  QPointer<OrderScreenController> self(this);
  const QString company = sessionCompany();
  // Set before the first wait, so a further flow signal carrying this same record compares equal
  // in onFlowChanged and starts no second load.
  _cliente = cliente;
  auto info = _order.cargarInfoCliente(cliente.idt);
  co_await std::move(info);
  // Gone, another session or company, or another customer chosen meanwhile.
  if (!self || sessionCompany() != company || !_flow.clienteSeleccionado() ||
      _flow.clienteSeleccionado()->idt != cliente.idt || !_order.db()) {
    co_return false;
  }
  // Cleared after the check above, so an overtaken load leaves them alone, while a customer
  // without a term does not inherit the previous one's.
  _terminoDescripcion.reset();
  _fechaVencimiento.reset();
  if (!cliente.termino.isEmpty()) {
    auto& t = _order.db()->terminos();
    const auto term = _order.db()
                          ->select(t)
                          .where(t.empresaId.eq(cliente.empresaId) && t.termino.eq(cliente.termino))
                          .getSingleOrNull();
    // An unknown term shows its code instead of a description, and gets no due date.
    _terminoDescripcion = term ? term->descripcion : cliente.termino;
    if (term && term->cantdias > 0) {
      // Part days are dropped: 30.9 days becomes 30, so 2,592,000 seconds are added to the present
      // moment. The 64-bit product matters because 25,000 days already exceeds a 32-bit int of
      // seconds.
      _fechaVencimiento = QDateTime::currentDateTime().addSecs(static_cast<qint64>(std::trunc(term->cantdias)) * 86400);
    }
  }
  _tipoPrecioDescripcion = descripcionTipoPrecio(cliente.tipoPrecio, cliente.empresaId);
  co_return true;
}

void OrderScreenController::onFlowChanged() {
  // Only the chosen customer's record read again (after a synchronisation
  // cycle), while the screen is open to edits: another customer, or none, is
  // not this order's any more.
  const auto& now = _flow.clienteSeleccionado();
  if (!_cliente || isClosed() || !now || now->idt != _cliente->idt || now->empresaId != _cliente->empresaId ||
      *now == *_cliente) {
    return;
  }
  // The returned task is dropped, which does not stop it: a QCoro task starts at once and runs on
  // by itself.
  refreshCliente(*now);
}

QCoro::Task<void> OrderScreenController::refreshCliente(ClienteInfo cliente) {
  QPointer<OrderScreenController> self(this);
  // The lines keep their prices; the customer's tax data, term and price
  // type are read again, and the screen shows the new record.
  auto loading = loadCliente(std::move(cliente));
  const bool loaded = co_await std::move(loading);
  if (self && loaded) emit changed();
}

namespace {

QString beyondBoundRule() {
  return QStringLiteral("Debe ser un número no mayor a ") + pos::TypedAmount::maximumNumberText() + QLatin1Char('.');
}

}  // namespace

// Checks the text before the order sees it; a refused text leaves the line's quantity untouched.
// The comma case comes first so that it gets its own explanation. Typing "0" fails the test for a
// value above 0 and is told so.
QCoro::Task<bool> OrderScreenController::procesarCambioCantidad(QString text, OrderController::LinePtr line) {
  const pos::TypedAmount::Reading typed = pos::TypedAmount::read(text);
  std::optional<QString> rule;
  if (typed.fault == pos::TypedAmount::Fault::comma) {
    rule = pos::TypedAmount::commaRule();
  } else if (typed.fault == pos::TypedAmount::Fault::notANumber || !(typed.value > 0)) {
    // Written as a negated comparison so that a NaN would be refused as well.
    rule = QStringLiteral("Debe ser un número mayor a 0.");
  } else if (typed.fault == pos::TypedAmount::Fault::beyondBound) {
    rule = beyondBoundRule();
  }
  if (rule) {
    notify(QStringLiteral("❌ Cantidad inválida. ") + *rule, statusColors::red(), 4000);
    co_return false;
  }
  auto changing = _order.setCantidad(std::move(line), typed.value);
  auto told = cantidadTold(std::move(changing));
  co_return co_await std::move(told);
}

QCoro::Task<bool> OrderScreenController::dec(OrderController::LinePtr line) {
  auto changing = _order.dec(std::move(line));
  auto told = cantidadTold(std::move(changing));
  co_return co_await std::move(told);
}

QCoro::Task<bool> OrderScreenController::inc(OrderController::LinePtr line) {
  auto changing = _order.inc(std::move(line));
  auto told = cantidadTold(std::move(changing));
  co_return co_await std::move(told);
}

// Shared ending of the typed, dec and inc changes. A false result is reported as breaking the
// hundred rule, so a change passed in here should return false for no other reason. The notice is
// shown even if the controller has gone, but changed() needs it alive.
QCoro::Task<bool> OrderScreenController::cantidadTold(QCoro::Task<bool> changing) {
  QPointer<OrderScreenController> self(this);
  const bool taken = co_await std::move(changing);
  if (!taken) {
    notify(QStringLiteral("❌ Cantidad inválida. ") + OrderLine::aHundredRule(), statusColors::red(), 4000);
  } else if (self) {
    emit changed();
  }
  co_return taken;
}

OrderScreenController::FieldText OrderScreenController::procesarDescuentoManual(const QString& text,
                                                                                const OrderController::LinePtr& line,
                                                                                bool finished) {
  return procesarDescuento(DiscountField::manual, text, line, finished);
}

OrderScreenController::FieldText OrderScreenController::procesarBonificacion(const QString& text,
                                                                             const OrderController::LinePtr& line,
                                                                             bool finished) {
  return procesarDescuento(DiscountField::bonus, text, line, finished);
}

// Checks one field's text and writes it to the line if it holds. The result tells the card whether
// the value was taken, refused with a notice, or left alone as still being typed. No changed() is
// emitted from here.
OrderScreenController::FieldText OrderScreenController::procesarDescuento(DiscountField field, const QString& text,
                                                                          const OrderController::LinePtr& line,
                                                                          bool finished) {
  // A line no longer in the order (its card on its way out) takes nothing.
  const std::vector<OrderController::LinePtr> lines = _order.lines();
  if (std::find(lines.begin(), lines.end(), line) == lines.end()) return FieldText::unfinished;
  const bool bonus = field == DiscountField::bonus;
  const auto refuse = [bonus](const QString& rule) {
    notify((bonus ? QStringLiteral("❌ Bonificación inválida. ") : QStringLiteral("❌ Descuento inválido. ")) + rule,
           statusColors::red(), 4000);
    return FieldText::refused;
  };
  using Fault = pos::TypedAmount::Fault;
  // Blank text is never parsed; it takes a default Reading, so clearing the field is not treated
  // as unreadable input.
  const pos::TypedAmount::Reading typed =
      text.trimmed().isEmpty() ? pos::TypedAmount::Reading{} : pos::TypedAmount::read(text);
  // Negative values wait too: "-5" leaves the line alone while typing and is refused once finished
  // is true.
  if (typed.fault == Fault::notANumber || typed.fault == Fault::comma || typed.value < 0) {
    // Perhaps on its way to a number ("-", ".", "1e"): the line keeps what it
    // had until the text is finished.
    if (!finished) return FieldText::unfinished;
    return refuse(typed.fault == Fault::comma ? pos::TypedAmount::commaRule()
                                              : QStringLiteral("Debe ser un número mayor o igual a 0."));
  }
  // Unlike the faults above, this one and the hundred rule below are refused even in the middle of
  // typing.
  if (bonus && typed.fault == Fault::beyondBound) return refuse(beyondBoundRule());
  // A manual discount beyond the bound is past 100 % too.
  const double value = std::max(0.0, typed.value);  // no -0
  // The edited field takes the new value and the other keeps the line's own, so the check below
  // judges the two together.
  const double manual = bonus ? line->descuentoManual() : value;
  const double units = bonus ? value : line->bonificacion();
  if (OrderLine::passesAHundred(line->totalDiscount(), line->totalDiscountWith(manual, units))) {
    return refuse(OrderLine::aHundredRule());
  }
  if (bonus) {
    _order.editarBonificacion(line, value);
  } else {
    _order.editarDescuentoManual(line, value);
  }
  return FieldText::taken;
}

void OrderScreenController::setState(SaveState state) {
  // Setting the same state again emits nothing, which spares the screen a needless redraw.
  if (_state == state) return;
  _state = state;
  emit changed();
}

// Returns true once the order is stored, whether or not the screen is still there. On failure the
// order is not cleared and the screen reopens, so the user can try again.
QCoro::Task<bool> OrderScreenController::guardarOrden() {
  if (isClosed()) co_return false;
  if (!_flow.clienteSeleccionado()) {
    notify(QStringLiteral("❌ No hay cliente seleccionado"), statusColors::red(), 4000);
    co_return false;
  }
  QPointer<OrderScreenController> self(this);
  // The page may be destroyed during the save, and this pointer then turns null.
  QPointer<QWidget> page = _page;
  // Both outlive the screen, which may close while the save runs.
  OrderController& order = _order;
  ProductsFlowController& flow = _flow;
  // Comes before the first wait, so a second tap while the save runs finds the screen closed and
  // returns at once.
  setState(SaveState::saving);
  bool saved = false;
  try {
    std::optional<QString> direccion;
    if (order.direccionSeleccionada()) direccion = order.direccionSeleccionada()->direccion;
    auto save = order.guardarOrden(flow.clienteSeleccionado()->idt, direccion);
    saved = co_await std::move(save);
  } catch (...) {
    if (self) setState(SaveState::open);
    notify(QStringLiteral("❌ Error inesperado: ") + backend::failureText(std::current_exception()), statusColors::red(),
           4000);
    co_return false;
  }
  if (!saved) {
    if (self) setState(SaveState::open);
    notify(QStringLiteral("❌ Error al guardar la orden. Revise los logs."), statusColors::red(), 4000);
    co_return false;
  }
  // Stored. The screen stays closed and says so at once; the order model and
  // the customer choice are the next order's from here on, so that nothing
  // (not even leaving and coming back while the dashboard reloads from a slow
  // back end) can store this order a second time.
  const double total = order.getOrdenInfo().total;
  if (self) setState(SaveState::saved);
  notify(QStringLiteral("✅ Orden guardada exitosamente!\nTotal: $") + backend::fixedText(total, 2),
         statusColors::green(), 2000);
  // The total had to be read before this, since the notice shows it and clearing empties the
  // order.
  order.clearOrder();
  flow.limpiarClienteYProductos();
  if (auto* dashboard = platform::ServiceLocator::instance().tryFind<DashboardController>(
          QString::fromLatin1(DashboardController::kTag))) {
    auto fetch = dashboard->fetchOrdenes();
    co_await std::move(fetch);
  }
  auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
  // Leaves only if this page still exists and is on top; if the user has already moved on, the pop
  // would close some other page.
  if (navigator && page && navigator->currentPage() == page) navigator->pop();
  co_return true;
}

}  // namespace orders
