/*
 * Loads one stored order with its customer, terms, lines and product names, and keeps them with
 * the computed totals for a view to read. loadOrdenDetail fixes the order of the steps: the order
 * row comes first because readCustomer dereferences it, and the lines come before calculateTotals,
 * which sums them. A failed load leaves its text in _error, and changed() is emitted once when
 * loading starts and once when it ends.
 */
#include "orders/orden_detail_controller.h"

#include "backend/sync/sync_log.h"
#include "db/app_database.h"
#include "orders/money_text.h"
#include "orders/status_colors.h"
#include "platform/log.h"

#include <QPointer>

#include <cmath>
#include <stdexcept>

namespace orders {

// texto holds the upper-cased status, so "Procesado" and "PROCESADO" give the same chip; an
// unknown status keeps its own word with a general description in grey. Each call writes a log
// line, so every redraw that asks for the status logs again.
EstadoOrden EstadoOrden::of(const QString& estado) {
  const QString upper = estado.toUpper();
  EstadoOrden e;
  if (upper == QLatin1String("PENDIENTE")) {
    e = {upper, QStringLiteral("La orden está pendiente de procesamiento"), statusColors::orange()};
  } else if (upper == QLatin1String("AUTORIZADO")) {
    e = {upper, QStringLiteral("La orden ha sido autorizada y está lista"), statusColors::blue()};
  } else if (upper == QLatin1String("PROCESADO")) {
    e = {upper, QStringLiteral("La orden ha sido procesada completamente"), statusColors::green()};
  } else if (upper == QLatin1String("ELIMINADO")) {
    e = {upper, QStringLiteral("La orden ha sido eliminada del sistema"), statusColors::red()};
  } else {
    e = {upper, QStringLiteral("Estado de la orden"), statusColors::grey()};
  }
  platform::logLine(QStringLiteral("Estado de la orden ") + estado + QStringLiteral(": ") + e.descripcion);
  return e;
}

OrdenDetailController::OrdenDetailController(qint64 localId, QString empresaId, QString estado)
    : _localId(localId), _empresaId(std::move(empresaId)), _estado(std::move(estado)) {}

QString OrdenDetailController::formatCurrency(double value) { return QStringLiteral("$") + formatearValor(value); }

QString OrdenDetailController::formatDate(const QDateTime& date) {
  // The day is taken after the change to local time: 02:00 UTC on 8 March shows as 07/03 in a zone
  // five hours behind.
  const QDate d = date.toLocalTime().date();
  return QStringLiteral("%1/%2/%3")
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.year());
}

QString OrdenDetailController::numeroOrden() const {
  return _orden ? _orden->noorden.rightJustified(6, QLatin1Char('0')) : QStringLiteral("Detalle");
}

// Needs _orden to be set. All four results are cleared first, so a reload that finds no customer,
// term or price type does not keep those of the load before.
void OrdenDetailController::readCustomer(db::AppDatabase& database) {
  _cliente.reset();
  _terminoDescripcion.reset();
  _tipoPrecioDescripcion.reset();
  _fechaVencimiento.reset();
  if (_orden->cliente.isEmpty()) return;
  auto& c = database.clientes();
  _cliente = database.select(c).where(c.idt.eq(_orden->cliente) && c.empresaId.eq(_empresaId)).getSingleOrNull();
  if (!_cliente) return;
  if (!_cliente->termino.isEmpty()) {
    auto& t = database.terminos();
    if (const auto term =
            database.select(t).where(t.termino.eq(_cliente->termino) && t.empresaId.eq(_empresaId)).getSingleOrNull()) {
      _terminoDescripcion = term->descripcion;
      const double days = std::round(term->cantdias);  // halves away from zero
      // Days are whole 24-hour spans: 29.5 rounds to 30 and adds 2,592,000 seconds. The product is
      // computed in qint64 because 32 bits would overflow from 24,856 days on.
      _fechaVencimiento = _orden->fecha.addSecs(static_cast<qint64>(days) * 24 * 3600);
    }
  }
  if (!_cliente->tipoPrecio.isEmpty()) {
    auto& p = database.tipoprecio();
    if (const auto type =
            database.select(p).where(p.precio.eq(_cliente->tipoPrecio) && p.empresaId.eq(_empresaId)).getSingleOrNull()) {
      _tipoPrecioDescripcion = type->descripcion;
    }
  }
}

void OrdenDetailController::calculateTotals() {
  _subtotal = _descuento = _impuestos = 0;
  for (const auto& line : _lineas) {
    const LineaDetalle d = LineaDetalle::of(line);
    _subtotal += line.subtotal;
    _descuento += d.descuento;
    _impuestos += d.impuesto;
  }
  // The subtotal is before discount: 100 with a discount of 10 and tax of 11.70 gives 101.70.
  _total = _subtotal - _descuento + _impuestos;
}

QCoro::Task<void> OrdenDetailController::loadOrdenDetail(std::shared_ptr<db::AppDatabase> database) {
  _isLoading = true;
  _error.reset();
  emit changed();
  try {
    if (!database) throw std::runtime_error("Base de datos no disponible");
    auto& o = database->ordenes();
    _orden = database->select(o).where(o.id.eq(_localId) && o.empresaId.eq(_empresaId)).getSingleOrNull();
    if (!_orden) throw std::runtime_error("Exception: Orden no encontrada");
    readCustomer(*database);
    auto& l = database->ordenes1();
    _lineas = database->select(l).where(l.id.eq(_localId) && l.empresaId.eq(_empresaId)).orderBy({l.linea.asc()}).get();
    _nombresProductos.clear();
    auto& p = database->productos();
    for (const auto& line : _lineas) {
      // Caught for each product, so a failed lookup costs only that product's name, not the whole
      // order.
      try {
        if (const auto product =
                database->select(p).where(p.producto.eq(line.producto) && p.empresaId.eq(_empresaId)).getSingleOrNull()) {
          _nombresProductos.insert(line.producto, product->descripcion);
        }
      } catch (...) {
        platform::logLine(QStringLiteral("Error cargando información del producto ") + line.producto +
                          QStringLiteral(": ") + backend::failureText(std::current_exception()));
      }
    }
    calculateTotals();
  } catch (...) {
    _error = backend::failureText(std::current_exception());
  }
  // Cleared before the signal, because listeners read the state through the getters while it is
  // emitted.
  _isLoading = false;
  emit changed();
  co_return;
}

}  // namespace orders
