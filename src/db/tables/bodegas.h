#pragma once

#include "db/table_macros.h"

namespace db {

// Warehouses of a company. Downloaded ("bodegas"); tickets print the till's
// warehouse address.
#define VX_COLUMNS_Bodegas(C) \
  C(empresaId, Text)     \
  C(bodega, Text)        \
  C(descripcion, Text)   \
  C(direccion, Text)     \
  C(telefono, Text)      \
  C(email, Text)         \
  C(estado, Text)        \
  C(updatedAt, DateTime)

VX_TABLE(Bodegas, "bodegas", Bodega, empresaId, bodega)

}  // namespace db
