#pragma once

#include "db/table_macros.h"

namespace db {

// Promotion amount and percentage by line and customer type. Created with
// the schema only.
#define VX_COLUMNS_Promociones6(C) \
  C(empresaId, Text)     \
  C(codigo, Text)        \
  C(linea, Integer)      \
  C(tipoclte, Text)      \
  C(monto, Real)         \
  C(porcentaje, Real)    \
  C(updatedAt, DateTime)

VX_TABLE(Promociones6, "promociones6", Promociones6Data, empresaId, codigo, linea, tipoclte)

}  // namespace db
