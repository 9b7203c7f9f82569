#pragma once

#include "db/table_macros.h"

namespace db {

// Price of a product in each price list. Downloaded ("precios").
#define VX_COLUMNS_Precios(C) \
  C(empresaId, Text)     \
  C(producto, Text)      \
  C(codigo, Text)        \
  C(descripcion, Text)   \
  C(precio, Real)        \
  C(descto, Real)        \
  C(updatedAt, DateTime)

VX_TABLE(Precios, "precios", Precio, empresaId, producto, codigo)

}  // namespace db
