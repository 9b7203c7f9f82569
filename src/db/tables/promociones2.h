#pragma once

#include "db/table_macros.h"

namespace db {

// Promotion quantity, price and discount by line and product. Created with
// the schema only.
#define VX_COLUMNS_Promociones2(C) \
  C(empresaId, Text)     \
  C(codigo, Text)        \
  C(linea, Integer)      \
  C(producto, Text)      \
  C(cantidad, Real)      \
  C(precio, Real)        \
  C(descuento, Real)     \
  C(updatedAt, DateTime)

VX_TABLE(Promociones2, "promociones2", Promociones2Data, empresaId, codigo, linea, producto)

}  // namespace db
