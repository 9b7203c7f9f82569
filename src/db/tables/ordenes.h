#pragma once

#include "db/table_macros.h"

namespace db {

// Customer orders taken by the sales force: one header an order.
#define VX_COLUMNS_Ordenes(C)             \
  C(empresaId, Text)                      \
  C(id, Integer)                          \
  C(noorden, Text)                        \
  C(fecha, DateTime)                      \
  C(cliente, Text)                        \
  C(vendedor, Text)                       \
  C(notas, Text, nullable)                \
  C(puntoentrega, Text)                   \
  C(ruta, Text, insertDefault("RUTA01"))  \
  C(estado, Text, insertDefault("P"))     \
  C(updatedAt, DateTime)

VX_TABLE(Ordenes, "ordenes", Ordene, empresaId, id)

// The orders of a state (pending, sending), the newest first: the cycle's
// uploads, the start's release and the dashboard; an order by its number;
// and the highest number, read as a number.
VX_INDEXES(Ordenes,
           namedIndex("ordenes_estado", {C::empresaId, C::estado, C::id}),
           namedIndex("ordenes_noorden", {C::empresaId, C::noorden}),
           namedIndex("ordenes_numero", {C::empresaId, asInteger(C::noorden)}))

}  // namespace db
