#pragma once

#include "db/table_macros.h"

namespace db {

// Accounting periods of a company, stored as the back end sends them.
// Downloaded ("periodos"); nothing reads them.
#define VX_COLUMNS_Periodos(C) \
  C(empresaId, Text)     \
  C(anio, Text)          \
  C(periodo, Text)       \
  C(fechaini, Text)      \
  C(fechafin, Text)      \
  C(status, Text)        \
  C(updatedAt, DateTime)

VX_TABLE(Periodos, "periodos", Periodo, empresaId, anio, periodo)

}  // namespace db
