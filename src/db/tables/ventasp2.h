#pragma once

#include "db/table_macros.h"

namespace db {

// Payments of a sale: one row a payment form.
#define VX_COLUMNS_Ventasp2(C)            \
  C(empresaId, Text)                      \
  C(id, Integer)                          \
  C(linea, Integer)                       \
  C(formaspago, Text)                     \
  C(idsoporte, Text, insertDefault(""))   \
  C(soporte, Text, insertDefault(""))     \
  C(entidad, Text, insertDefault(""))     \
  C(monto, Real)                          \
  C(updatedAt, DateTime)

VX_TABLE(Ventasp2, "ventasp2", Ventasp2Data, empresaId, id, linea)

}  // namespace db
