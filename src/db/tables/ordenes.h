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

}  // namespace db
