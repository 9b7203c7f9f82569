/*
 * Builds one order in memory, prices it and stores it. A product becomes a shared OrderLine
 * carrying the current customer's tax rate, and each quantity change goes back to the `precios2`
 * ranges before `changed()` tells listeners to read again. Totals are not stored but summed from
 * the lines on request. Loading a customer pushes the tax rate onto lines already present, so
 * products and customer may come in either order. Saving asks the back end about the salesperson,
 * then looks up the local user, and only then hands the order to OrderWriter. Database and API
 * service must be set beforehand; without them the methods that need them log or show a message
 * and stop.
 */
#include "orders/order_controller.h"

#include "backend/api_service.h"
#include "backend/session_events.h"
#include "backend/sync/sync_log.h"
#include "db/app_database.h"
#include "orders/order_writer.h"
#include "orders/products_flow_controller.h"
#include "orders/session.h"
#include "platform/log.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"

#include <QPointer>

#include <algorithm>

namespace orders {
namespace {

QString errorText(std::exception_ptr failure) { return backend::failureText(std::move(failure)); }

}  // namespace

// Passing `this` as the receiver ties the connection to the controller's lifetime, so Qt drops it
// when the controller is destroyed.
OrderController::OrderController() {
  connect(&backend::SessionEvents::instance(), &backend::SessionEvents::sessionMoved, this, &OrderController::clearOrder);
}

// Looks before registering, so repeated calls share one order instead of replacing the one in
// progress.
OrderController& OrderController::registered() {
  auto& locator = platform::ServiceLocator::instance();
  if (OrderController* existing = locator.tryFind<OrderController>()) return *existing;
  return locator.put<OrderController>(std::make_shared<OrderController>(), {.permanent = true});
}

// ---- Lines and pricing ----

QCoro::Task<void> OrderController::insertarDatosPruebaPrecios2(QString producto) {
  if (!_db) co_return;
  try {
    auto& t = _db->precios2();
    const auto ranges = _db->select(t).where(t.empresaId.eq(sessionCompany()) && t.producto.eq(producto)).get();
    for (const db::Precios2Data& r : ranges) {
      platform::logLine(QStringLiteral("  - %1-%2: $%3 (%4%)")
                            .arg(r.unidesde)
                            .arg(r.unihasta)
                            .arg(r.precio)
                            .arg(r.porcentaje));
    }
  } catch (...) {
    // The failure ends here because addProductToOrder awaits this listing first; a failed query
    // must not stop the product from being added.
    platform::logLine(QStringLiteral("❌ Error insertando datos de prueba: ") + errorText(std::current_exception()));
  }
}

QCoro::Task<bool> OrderController::addProductToOrder(Product product) {
  // The controller can be destroyed while a coroutine is suspended. QPointer turns null in that
  // case, so it is tested after each await before members are touched again.
  QPointer<OrderController> self(this);
  auto listing = insertarDatosPruebaPrecios2(product.producto);
  co_await std::move(listing);
  if (!self) co_return false;
  // The search runs after the await, so the iterator cannot be invalidated by changes to the lines
  // made during it. A product already in the order gets one more unit through inc, and a refusal
  // there is passed on as false.
  auto found = std::find_if(_lines.begin(), _lines.end(),
                            [&](const LinePtr& l) { return l->product().producto == product.producto; });
  if (found != _lines.end()) {
    auto raising = inc(*found);
    co_return co_await std::move(raising);
  }
  // The line starts with the rate known now. If the customer is loaded later, cargarInfoCliente
  // replaces it.
  auto line = std::make_shared<OrderLine>(std::move(product), _porcentajeImpuestoCliente);
  _lines.push_back(line);
  auto pricing = aplicarPreciosEspeciales(line);
  co_await std::move(pricing);
  if (!self) co_return false;
  emit changed();
  co_return true;
}

// Picks the price for the line's present quantity. Both range ends are inclusive: with a single
// range 10 to 20, quantities 10 and 20 get its price, while 21 finds no row and returns to the
// original prices.
QCoro::Task<void> OrderController::aplicarPreciosEspeciales(LinePtr line) {
  if (!_db) {
    platform::logLine(QStringLiteral("⚠️ Sin base de datos: no se aplican precios por cantidad"));
    co_return;
  }
  try {
    const auto row = _db->rawSelectSingleOrNull(
        QStringLiteral("SELECT precio, porcentaje, unidesde, unihasta FROM precios2 WHERE empresa_id = ? AND "
                       "producto = ? AND ? >= unidesde AND ? <= unihasta LIMIT 1"),
        {sessionCompany(), line->product().producto, line->cantidad, line->cantidad}, {&_db->precios2()});
    // Without this reset, a line that drops out of a range would keep the special price of its
    // former quantity.
    if (!row) {
      line->resetearPreciosOriginales();
    } else {
      // A null price or percentage in the row is passed on as 0.
      line->aplicarPrecioEspecial(row->readNullable<double>(QStringLiteral("precio")).value_or(0.0),
                                  row->readNullable<double>(QStringLiteral("porcentaje")).value_or(0.0));
    }
  } catch (...) {
    platform::logLine(QStringLiteral("❌ Error en _aplicarPreciosEspeciales: ") + errorText(std::current_exception()));
    // After a failed lookup the old special price may not fit the new quantity, so the line goes
    // back to its original prices.
    line->resetearPreciosOriginales();
  }
}

QCoro::Task<bool> OrderController::inc(LinePtr line) {
  auto changing = setCantidad(line, line->cantidad + 1);
  co_return co_await std::move(changing);
}

QCoro::Task<bool> OrderController::dec(LinePtr line) {
  // Quantities are doubles, so the test is on what would remain: 1.5 becomes 0.5 and stays, while
  // 1 becomes 0 and the line is removed.
  if (line->cantidad - 1 > 0) {
    auto changing = setCantidad(line, line->cantidad - 1);
    co_return co_await std::move(changing);
  }
  // The quantity is lowered directly, without pricing or the discount check, since the line is
  // leaving the order. Other holders of the shared line see the lowered value.
  line->cantidad -= 1;
  removeLine(line);
  emit changed();
  co_return true;
}

// Compares pointers, not product codes, so only this very line object goes; a line no longer in
// the list changes nothing.
void OrderController::removeLine(const LinePtr& line) {
  _lines.erase(std::remove(_lines.begin(), _lines.end(), line), _lines.end());
}

void OrderController::removeProductFromOrder(const Product& product) {
  _lines.erase(std::remove_if(_lines.begin(), _lines.end(),
                              [&](const LinePtr& l) { return l->product().producto == product.producto; }),
               _lines.end());
  emit changed();
}

QCoro::Task<bool> OrderController::setCantidad(LinePtr line, double cantidad) {
  QPointer<OrderController> self(this);
  // A full copy, not a pointer, because pricing below may change prices and discounts as well as
  // the quantity.
  const OrderLine before = *line;
  line->cantidad = cantidad;
  auto pricing = aplicarPreciosEspeciales(line);
  co_await std::move(pricing);
  // The check has to follow pricing, since the new range can alter the discount. On refusal the
  // whole copy is assigned back into the shared object, undoing quantity and price together, and
  // `changed()` is not emitted. This works even if the controller is gone, as the coroutine holds
  // the line itself.
  if (OrderLine::passesAHundred(before.totalDiscount(), line->totalDiscount())) {
    *line = before;
    co_return false;
  }
  if (self) emit changed();
  co_return true;
}

// Shared gate for both discount edits; it reads the flag last set by verificarPermisosDescuentos,
// which starts as false.
bool OrderController::mayEditDiscounts(const char* deniedLine) {
  if (!_permisosDescuentos) platform::logLine(QString::fromUtf8(deniedLine));
  return _permisosDescuentos;
}

QCoro::Task<void> OrderController::editarBonificacion(LinePtr line, double value) {
  if (!mayEditDiscounts("❌ No tiene permisos para editar bonificaciones")) co_return;
  line->setBonificacion(value);
  emit changed();
}

QCoro::Task<void> OrderController::editarDescuentoManual(LinePtr line, double value) {
  if (!mayEditDiscounts("❌ No tiene permisos para editar descuentos")) co_return;
  line->setDescuentoManual(value);
  emit changed();
}

QCoro::Task<void> OrderController::verificarPermisosDescuentos() {
  if (!_db) {
    platform::logLine(QStringLiteral("⚠️ Sin base de datos: permisos de descuento sin verificar"));
    co_return;
  }
  try {
    const auto row = _db->rawSelectSingleOrNull(QStringLiteral("SELECT * FROM parametros WHERE empresa = ?"),
                                                {sessionCompany()}, {&_db->parametros()});
    // Only an exact "S" grants the permission. A missing row, a null or a lower-case "s" all give
    // false.
    _permisosDescuentos =
        row && row->readNullable<QString>(QStringLiteral("desctosybonif")) == std::optional<QString>(QStringLiteral("S"));
    emit changed();
  } catch (...) {
    _permisosDescuentos = false;
    platform::logLine(QStringLiteral("❌ Error verificando permisos descuentos: ") + errorText(std::current_exception()));
  }
}

void OrderController::setNotas(const QString& text) {
  _notas = text;
  emit changed();
}

// Also the slot for a session move, so it can run while a save is waiting for the back end;
// guardarOrden therefore checks the lines again after its wait.
void OrderController::clearOrder() {
  _lines.clear();
  _notas.clear();
  _direcciones.clear();
  _direccionSeleccionada.reset();
  _clienteSeleccionadoId.reset();
  _impuestoCliente.reset();
  _porcentajeImpuestoCliente = 0;
  // Forgetting the tried customer lets the next order load the same customer's tax data again.
  _reloadTriedFor.reset();
  emit changed();
}

namespace {

// Adds one amount over the lines, starting at 0, so an empty order totals 0.
template <class F>
double sumOf(const std::vector<OrderController::LinePtr>& lines, F amount) {
  double sum = 0.0;
  for (const auto& l : lines) sum += amount(*l);
  return sum;
}

}  // namespace

double OrderController::subtotal() const { return sumOf(_lines, [](const OrderLine& l) { return l.gross(); }); }
double OrderController::descuento() const { return sumOf(_lines, [](const OrderLine& l) { return l.descuento(); }); }
double OrderController::stotal() const { return sumOf(_lines, [](const OrderLine& l) { return l.stotal(); }); }
double OrderController::impuesto() const { return sumOf(_lines, [](const OrderLine& l) { return l.impuesto(); }); }
double OrderController::total() const { return sumOf(_lines, [](const OrderLine& l) { return l.total(); }); }

// Returns a snapshot that does not follow later edits. Three units of one product and one of
// another give a totalItems of 2.
OrdenInfo OrderController::getOrdenInfo() const {
  return OrdenInfo{.totalItems = static_cast<int>(_lines.size()),
                   .subtotal = subtotal(),
                   .descuento = descuento(),
                   .stotal = stotal(),
                   .impuesto = impuesto(),
                   .total = total(),
                   .notas = _notas,
                   .direccionSeleccionada = _direccionSeleccionada};
}

// ---- Customer data and delivery points ----

QCoro::Task<void> OrderController::cargarInfoCliente(QString idt) {
  if (!_db) {
    platform::logLine(QStringLiteral("⚠️ Sin base de datos: no se carga el cliente ") + idt);
    co_return;
  }
  try {
    // The tax conditions sit in the LEFT JOIN, not in WHERE, so a customer without an active tax
    // still yields a row, with a null rate. In WHERE, the same customer would look as if not
    // found.
    const auto row = _db->rawSelectSingleOrNull(
        QStringLiteral("SELECT c.nombre_razonsocial, c.impuesto AS cliente_impuesto, i.porcentaje AS porcentaje_impuesto, "
                       "i.descripcion AS impuesto_descripcion FROM clientes c LEFT JOIN impuestos i ON "
                       "i.empresa_id = c.empresa_id AND i.impuesto = c.impuesto AND i.estado = 'A' "
                       "WHERE c.empresa_id = ? AND c.idt = ? AND c.estado = 'A'"),
        {sessionCompany(), idt}, {&_db->clientes(), &_db->impuestos()});
    if (!row) {
      platform::logLine(QStringLiteral("❌ Cliente no encontrado o inactivo: ") + idt);
      _porcentajeImpuestoCliente = 0;
      co_return;
    }
    const std::optional<double> rate = row->readNullable<double>(QStringLiteral("porcentaje_impuesto"));
    if (!rate) platform::logLine(QStringLiteral("⚠️ Cliente sin impuesto activo: ") + idt);
    _clienteSeleccionadoId = idt;
    _impuestoCliente = row->readNullable<QString>(QStringLiteral("cliente_impuesto"));
    _porcentajeImpuestoCliente = rate.value_or(0.0);
    // Lines hold their own copy of the rate, so those added before the customer was loaded must be
    // updated here.
    for (const auto& line : _lines) line->setPorcentajeImpuesto(_porcentajeImpuestoCliente);
    emit changed();
  } catch (...) {
    platform::logLine(QStringLiteral("❌ Error cargando información del cliente: ") +
                      errorText(std::current_exception()));
    _porcentajeImpuestoCliente = 0;
  }
}

QCoro::Task<void> OrderController::verificarYCargarCliente() {
  if (_porcentajeImpuestoCliente != 0) co_return;
  ProductsFlowController* flow = nullptr;
  try {
    flow = &platform::ServiceLocator::instance().find<ProductsFlowController>(ProductsFlowController::kTag);
  } catch (...) {
    platform::logLine(QStringLiteral("❌ Error obteniendo ProductsController: ") + errorText(std::current_exception()));
    co_return;
  }
  if (!flow->clienteSeleccionado()) {
    platform::logLine(QStringLiteral("⚠️ No hay cliente seleccionado para cargar impuestos"));
    co_return;
  }
  const QString idt = flow->clienteSeleccionado()->idt;
  // A customer whose rate really is 0 would otherwise be reloaded after every frame.
  if (_reloadTriedFor == idt) co_return;
  // Marked before the load, so a call arriving during it, or triggered by its `changed()`, returns
  // at once. A customer whose load fails is also not tried again until another one is selected or
  // the order is cleared.
  _reloadTriedFor = idt;
  auto load = cargarInfoCliente(idt);
  co_await std::move(load);
}

QCoro::Task<void> OrderController::cargarDirecciones(QString idt) {
  if (!_db) {
    platform::logLine(QStringLiteral("⚠️ Sin base de datos: no se cargan direcciones de ") + idt);
    co_return;
  }
  // Cleared before the queries so that points of the previous customer are not mixed with the new
  // ones. The main address, if there is one, comes first, then the extras by `linea`.
  _direcciones.clear();
  try {
    const QString company = sessionCompany();
    const auto cliente =
        _db->rawSelectSingleOrNull(QStringLiteral("SELECT * FROM clientes WHERE empresa_id = ? AND idt = ? AND estado = ?"),
                                   {company, idt, QStringLiteral("A")}, {&_db->clientes()});
    if (cliente) {
      if (auto main = DeliveryPoint::mainAddress(*cliente)) _direcciones.push_back(std::move(*main));
    }
    const auto extras = _db->rawSelect(
        QStringLiteral("SELECT * FROM clientes2 WHERE empresa_id = ? AND idt = ? AND estado = ? ORDER BY linea"),
        {company, idt, QStringLiteral("A")}, {&_db->clientes2()});
    for (const auto& row : extras) {
      if (auto extra = DeliveryPoint::extraAddress(row)) _direcciones.push_back(std::move(*extra));
    }
    // The choice is a separate copy, so clearing the list does not remove it; without this reset
    // an address of the former customer could be saved with the order.
    _direccionSeleccionada.reset();
    emit changed();
  } catch (...) {
    platform::logLine(QStringLiteral("❌ Error cargando direcciones: ") + errorText(std::current_exception()));
  }
}

std::vector<DeliveryPoint> OrderController::direccionesAlternativas() const {
  std::vector<DeliveryPoint> extras;
  std::copy_if(_direcciones.begin(), _direcciones.end(), std::back_inserter(extras),
               [](const DeliveryPoint& p) { return p.isAdicional(); });
  return extras;
}

void OrderController::seleccionarDireccion(const DeliveryPoint& point) {
  _direccionSeleccionada = point;
  emit changed();
}

// ---- Saving ----

void OrderController::showError(const QString& title, const QString& message) {
  // Logged first, so the message is recorded even when no notice service is registered.
  platform::logLine(QStringLiteral("❌ ") + title + QStringLiteral(": ") + message);
  auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>();
  if (!notices) return;
  const auto& scheme = ui::AppTheme::shoppingManagerTheme().colorScheme;
  notices->show(platform::Notice{.title = title,
                                 .message = message,
                                 .position = platform::Notice::Position::Bottom,
                                 .durationMs = 5000,
                                 .background = scheme.error,
                                 .foreground = scheme.onError});
}

QCoro::Task<bool> OrderController::vendedorAccepted() {
  const QString connectionTitle = QStringLiteral("Error de conexión");
  const QString connectionText =
      QStringLiteral("No se pudo verificar el vendedor. Verifica tu conexión e intenta de nuevo.");
  // This copy keeps the service alive across the await. After it no member is used and showError
  // is static, so the method can finish even if the controller is destroyed meanwhile.
  std::shared_ptr<backend::ApiService> api = _apiService;
  backend::Json answer;
  try {
    auto call = api->getParamsVendedor();
    answer = co_await std::move(call);
  } catch (...) {
    platform::logLine(QStringLiteral("❌ Error validando vendedor: ") + errorText(std::current_exception()));
    showError(connectionTitle, connectionText);
    co_return false;
  }
  const auto success = answer.is_object() ? answer.find("success") : answer.end();
  // A `success` that is present but not a boolean, such as 1 or "true", counts as an unreadable
  // answer and is reported as a connection error, not as a rejection.
  if (answer.is_object() && success != answer.end() && !success->is_boolean()) {
    showError(connectionTitle, connectionText);
    co_return false;
  }
  if (answer.is_object() && success != answer.end() && success->get<bool>()) co_return true;
  // Reached when `success` is false or missing, or the answer is not an object. A text in
  // `mensaje` replaces this default; a missing or null one keeps it.
  QString message = QStringLiteral("Error al validar vendedor. Contacta al administrador.");
  if (answer.is_object()) {
    const auto mensaje = answer.find("mensaje");
    if (mensaje != answer.end() && !mensaje->is_null()) {
      if (!mensaje->is_string()) {
        showError(connectionTitle, connectionText);
        co_return false;
      }
      message = QString::fromStdString(mensaje->get<std::string>());
    }
  }
  showError(QStringLiteral("No se puede registrar la orden"), message);
  co_return false;
}

// Keeps two failures apart for guardarOrden: nullopt means no user row, an empty string means a
// row without a salesperson. Needs a database, and query errors pass up to the caller's catch.
std::optional<QString> OrderController::localVendedor() {
  const auto row = _db->rawSelectSingleOrNull(
      QStringLiteral("SELECT vendedor FROM usuarios WHERE LOWER(login) = LOWER(?) LIMIT 1"), {sessionLogin()},
      {&_db->usuarios()});
  if (!row) return std::nullopt;
  return row->readNullable<QString>(QStringLiteral("vendedor")).value_or(QString());
}

QCoro::Task<bool> OrderController::guardarOrden(QString cliente, std::optional<QString> direccion) {
  if (!_db) {
    platform::logLine(QStringLiteral("❌ DB es null en guardarOrden"));
    co_return false;
  }
  if (_lines.empty()) {
    platform::logLine(QStringLiteral("❌ No hay productos en la orden para guardar"));
    co_return false;
  }
  if (!_apiService) {
    showError(QStringLiteral("Error de configuración"),
              QStringLiteral("El servicio de API no está disponible. Intenta reiniciar la aplicación."));
    co_return false;
  }
  if (_saving) {
    platform::logLine(QStringLiteral("⚠️ Ya se está guardando la orden; se ignora el segundo intento"));
    co_return false;
  }
  // Set before the first suspension, so a second tap during the back end check finds it and is
  // refused.
  _saving = true;
  QPointer<OrderController> self(this);
  auto check = vendedorAccepted();
  const bool accepted = co_await std::move(check);
  if (!self) co_return false;
  // Cleared for either answer. No co_await follows, so the rest of the save runs without
  // suspending.
  _saving = false;
  if (!accepted) co_return false;
  try {
    const std::optional<QString> vendedor = localVendedor();
    if (!vendedor) {
      showError(QStringLiteral("Usuario no encontrado"),
                QStringLiteral("Tu usuario no está registrado en el sistema o no tiene relación con ningún vendedor. "
                               "Contacta al administrador."));
      co_return false;
    }
    if (vendedor->isEmpty()) {
      showError(QStringLiteral("Usuario sin vendedor"),
                QStringLiteral("Tu usuario no tiene un vendedor asignado en el sistema. Contacta al administrador."));
      co_return false;
    }
    if (_lines.empty()) {
      platform::logLine(QStringLiteral("❌ No hay productos en la orden para guardar"));
      co_return false;
    }
    OrderToWrite order;
    order.company = sessionCompany();
    order.cliente = cliente;
    order.vendedor = *vendedor;
    order.notas = _notas;
    // Only an extra address overrides the `direccion` argument. Its delivery point code is used,
    // or its address text when the code is empty; with the main address or no choice, the argument
    // is stored, or an empty string without one.
    if (_direccionSeleccionada && _direccionSeleccionada->isAdicional()) {
      order.puntoentrega = !_direccionSeleccionada->puntoentrega.isEmpty() ? _direccionSeleccionada->puntoentrega
                                                                          : _direccionSeleccionada->direccion;
    } else {
      order.puntoentrega = direccion.value_or(QString());
    }
    order.lines.assign(_lines.begin(), _lines.end());
    // The lines are not cleared after a successful write; clearOrder does that. If the write
    // throws, the order also stays in memory and the result is false.
    const OrderWriter::Written written = OrderWriter::write(*_db, order);
    platform::logLine(QStringLiteral("✅ Orden guardada: id=%1, noorden=%2").arg(written.id).arg(written.noorden));
    co_return true;
  } catch (...) {
    platform::logLine(QStringLiteral("❌ Error guardando orden: ") + errorText(std::current_exception()));
    co_return false;
  }
}

}  // namespace orders
