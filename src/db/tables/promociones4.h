#pragma once

#include "db/table_macros.h"

namespace db {

// Promotion amount and discount by line and product class. Created with the
// schema only.
#define VX_COLUMNS_Promociones4(C) \
  C(empresaId, Text)     \
  C(codigo, Text)        \
  C(linea, Integer)      \
  C(clase, Text)         \
  C(monto, Real)         \
  C(descuento, Real)     \
  C(updatedAt, DateTime)

VX_TABLE(Promociones4, "promociones4", Promociones4Data, empresaId, codigo, linea, clase)

}  // namespace db
