#pragma once

#include "db/table_macros.h"

namespace db {

// Promotion type, amount and percentage by line and payment form. Created
// with the schema only.
#define VX_COLUMNS_Promociones5(C) \
  C(empresaId, Text)     \
  C(codigo, Text)        \
  C(linea, Integer)      \
  C(formapago, Text)     \
  C(tipo, Text)          \
  C(monto, Real)         \
  C(porcentaje, Real)    \
  C(updatedAt, DateTime)

VX_TABLE(Promociones5, "promociones5", Promociones5Data, empresaId, codigo, linea, formapago)

}  // namespace db
