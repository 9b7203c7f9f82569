#pragma once

#include "db/table_macros.h"

namespace db {

// One quantity range per product, both ends included, with its own price and
// discount. Downloaded ("precios2"); a second range replaces the first.
#define VX_COLUMNS_Precios2(C) \
  C(empresaId, Text)     \
  C(producto, Text)      \
  C(unidesde, Real)      \
  C(unihasta, Real)      \
  C(precio, Real)        \
  C(porcentaje, Real)    \
  C(updatedAt, DateTime)

VX_TABLE(Precios2, "precios2", Precios2Data, empresaId, producto)

}  // namespace db
