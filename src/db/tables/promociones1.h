#pragma once

#include "db/table_macros.h"

namespace db {

// Promotion quantities by product. Created with the schema only.
#define VX_COLUMNS_Promociones1(C) \
  C(empresaId, Text)     \
  C(codigo, Text)        \
  C(producto, Text)      \
  C(cantidad, Real)      \
  C(updatedAt, DateTime)

VX_TABLE(Promociones1, "promociones1", Promociones1Data, empresaId, codigo, producto)

}  // namespace db
