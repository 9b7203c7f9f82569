/*
 * Column list of the `ordenes1` table, passed to VX_TABLE together with its row type and key; the
 * amounts start at 0.0, and just the tax code and the notes may be null.
 */
#pragma once

#include "db/table_macros.h"

namespace db {

// Order lines.
#define VX_COLUMNS_Ordenes1(C)              \
  C(empresaId, Text)                        \
  C(id, Integer)                            \
  C(linea, Integer)                         \
  C(producto, Text)                         \
  C(cantidad, Real, defaultsTo(0.0))        \
  C(bonificacion, Real, defaultsTo(0.0))    \
  C(precio, Real, defaultsTo(0.0))          \
  C(descuento, Real, defaultsTo(0.0))       \
  C(subtotal, Real, defaultsTo(0.0))        \
  C(impuesto, Text, nullable)               \
  C(porcentajeIva, Real, defaultsTo(0.0))   \
  C(imptosvlr, Real, defaultsTo(0.0))       \
  C(total, Real, defaultsTo(0.0))           \
  C(notas, Text, nullable)                  \
  C(updatedAt, DateTime)

// Keyed by line number, not by product, so one product may stand on two lines of an order.
VX_TABLE(Ordenes1, "ordenes1", Ordenes1Data, empresaId, id, linea)

}  // namespace db
