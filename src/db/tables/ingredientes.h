#pragma once

#include "db/table_macros.h"

namespace db {

// Components of a product. Downloaded ("ingredientes"); nothing reads it.
#define VX_COLUMNS_Ingredientes(C) \
  C(empresaId, Text)     \
  C(producto, Text)      \
  C(prodcont, Text)      \
  C(cantidad, Real)      \
  C(medida, Text)        \
  C(estado, Text)        \
  C(updatedAt, DateTime)

VX_TABLE(Ingredientes, "ingredientes", Ingrediente, empresaId, producto, prodcont)

}  // namespace db
