#pragma once

#include "db/table_macros.h"

namespace db {

// Tax codes of a company with their rates. Downloaded ("impuestos").
#define VX_COLUMNS_Impuestos(C) \
  C(empresaId, Text)     \
  C(impuesto, Text)      \
  C(descripcion, Text)   \
  C(porcentaje, Real)    \
  C(estado, Text)        \
  C(updatedAt, DateTime)

VX_TABLE(Impuestos, "impuestos", Impuesto, empresaId, impuesto)

}  // namespace db
