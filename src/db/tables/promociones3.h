#pragma once

#include "db/table_macros.h"

namespace db {

// Promotion amount and discount by line, inventory type and product. The key
// puts `tipoinv` before `linea`, against the column order. Created with the
// schema only.
#define VX_COLUMNS_Promociones3(C) \
  C(empresaId, Text)     \
  C(codigo, Text)        \
  C(linea, Integer)      \
  C(tipoinv, Text)       \
  C(producto, Text)      \
  C(monto, Real)         \
  C(descuento, Real)     \
  C(updatedAt, DateTime)

VX_TABLE(Promociones3, "promociones3", Promociones3Data, empresaId, codigo, tipoinv, linea, producto)

}  // namespace db
