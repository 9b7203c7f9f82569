#pragma once

#include "db/table_macros.h"

namespace db {

// Payment forms of a company. `indicador`: "E" cash, "N" charged to the
// customer's credit, "T" and "N" carry a surcharge. Downloaded ("formasPago").
#define VX_COLUMNS_FormasPago(C) \
  C(empresaId, Text)     \
  C(codigo, Text)        \
  C(descripcion, Text)   \
  C(indicador, Text)     \
  C(recargo, Real)       \
  C(formapago, Text)     \
  C(ctamayor, Text)      \
  C(estado, Text)        \
  C(updatedAt, DateTime)

VX_TABLE(FormasPago, "formas_pago", FormasPagoData, empresaId, codigo)

}  // namespace db
