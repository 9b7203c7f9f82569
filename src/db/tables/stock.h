#pragma once

#include "db/table_macros.h"

namespace db {

// Stock of a product in a warehouse. Downloaded ("existencias"); a committed
// sale lowers `existencia`.
#define VX_COLUMNS_Stock(C) \
  C(empresaId, Text)     \
  C(producto, Text)      \
  C(bodega, Text)        \
  C(ubicacion, Text)     \
  C(existencia, Real)    \
  C(comprometido, Real)  \
  C(pedidos, Real)       \
  C(costounit, Real)     \
  C(costototal, Real)    \
  C(fechacompra, Text)   \
  C(updatedAt, DateTime)

VX_TABLE(Stock, "stock", StockData, empresaId, producto, bodega)

}  // namespace db
