/*
 * Column list of the `ventasp1` table, passed to VX_TABLE together with its row type and key; here
 * `impuesto` is a nullable flag, while in the order lines it is a text.
 */
#pragma once

#include "db/table_macros.h"

namespace db {

// Sale lines: one row a product of the sale.
#define VX_COLUMNS_Ventasp1(C)         \
  C(empresaId, Text)                   \
  C(id, Integer)                       \
  C(linea, Integer)                    \
  C(producto, Text)                    \
  C(cantidad, Real, defaultsTo(0.0))   \
  C(fraccion, Text, defaultsTo("F"))   \
  C(precio, Real, defaultsTo(0.0))     \
  C(descuento, Real, defaultsTo(0.0))  \
  C(subtotal, Real, defaultsTo(0.0))   \
  C(impuesto, Boolean, nullable)       \
  C(imptosvlr, Real, defaultsTo(0.0))  \
  C(total, Real, defaultsTo(0.0))      \
  C(numfra, Real, defaultsTo(0.0))     \
  C(notas, Text, nullable)             \
  C(comanda, Text, nullable)           \
  C(updatedAt, DateTime)

// The product is not in the key: the line number tells rows of one sale apart.
VX_TABLE(Ventasp1, "ventasp1", Ventasp1Data, empresaId, id, linea)

}  // namespace db
