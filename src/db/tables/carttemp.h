/*
 * Declares a cart-line table through one column list, which VX_TABLE expands into column indexes,
 * row class, companion and table object. The list's order therefore fixes every column's index and
 * the order of the insert arguments. A NULL in a column not marked nullable makes map() throw,
 * while mapOrSkip() drops just that line, so a cart may come back with fewer lines.
 */
#pragma once

#include "db/table_macros.h"

namespace db {

// Parked carts ("A"), quotes ("P") and carts taken back ("X"): one row per
// cart line, the cart's own values repeated on each.
#define VX_COLUMNS_Carttemp(C)               \
  C(empresaId, Text)                         \
  C(id, Integer)                             \
  C(linea, Integer)                          \
  C(cliente, Text)                           \
  C(idLogin, Text)                           \
  C(caja, Text)                              \
  C(producto, Text)                          \
  C(cantidad, Real, defaultsTo(0.0))         \
  C(fraccion, Text, defaultsTo("F"))         \
  C(precio, Real, defaultsTo(0.0))           \
  C(descuento, Real, defaultsTo(0.0))        \
  C(subtotal, Real, defaultsTo(0.0))         \
  C(impuesto, Boolean, nullable)             \
  C(imptosvlr, Real, defaultsTo(0.0))        \
  C(total, Real, defaultsTo(0.0))            \
  C(numfra, Real, defaultsTo(0.0))           \
  C(notas, Text, nullable)                   \
  C(atencion, Text, nullable)                \
  C(mesa, Text, nullable, defaultsTo(""))    \
  C(npersonas, Integer, nullable, defaultsTo(0)) \
  C(comanda, Text, nullable)                 \
  C(status, Text, nullable)                  \
  C(updatedAt, DateTime)

// The key fields resolve to enumerators of CarttempColumns, here 0, 1 and 2.
VX_TABLE(Carttemp, "carttemp", CarttempData, empresaId, id, linea)

}  // namespace db
