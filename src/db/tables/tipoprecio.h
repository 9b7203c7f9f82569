#pragma once

#include "db/table_macros.h"

namespace db {

// Price lists of a company (`precio` is a list code, not an amount).
// Downloaded ("tipoPrecio").
#define VX_COLUMNS_Tipoprecio(C) \
  C(empresaId, Text)     \
  C(precio, Text)        \
  C(descripcion, Text)   \
  C(estado, Text)        \
  C(updatedAt, DateTime)

VX_TABLE(Tipoprecio, "tipoprecio", TipoprecioData, empresaId, precio)

}  // namespace db
