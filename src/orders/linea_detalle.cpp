/*
 * Turns percentages into amounts: subtotal 200, discount 10 and VAT 15 give `descuento` 20,
 * `impuesto` 27 (on 180) and `total` 207.
 */
#include "orders/linea_detalle.h"

namespace orders {

LineaDetalle LineaDetalle::of(const db::Ordenes1Data& line) {
  LineaDetalle d;
  d.gravado = line.porcentajeIva > 0;
  d.porcentajeIva = line.porcentajeIva;
  d.descuento = line.descuento / 100.0 * line.subtotal;
  d.impuesto = line.porcentajeIva / 100.0 * (line.subtotal - d.descuento);
  d.total = line.subtotal - d.descuento + d.impuesto;
  return d;
}

}  // namespace orders
