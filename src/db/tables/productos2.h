#pragma once

#include "db/table_macros.h"

namespace db {

// Further barcodes of a product, one per `linea`. Nothing writes it; the
// barcode entry reads it last.
#define VX_COLUMNS_Productos2(C) \
  C(empresaId, Text)     \
  C(producto, Text)      \
  C(codbarras, Text)     \
  C(linea, Integer)      \
  C(updatedAt, DateTime)

VX_TABLE(Productos2, "productos2", Productos2Data, empresaId, producto, linea)

// The barcode entry's last step.
VX_INDEXES(Productos2, namedIndex("productos2_codbarras", {C::empresaId, C::codbarras}))

}  // namespace db
