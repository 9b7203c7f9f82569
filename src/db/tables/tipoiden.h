#pragma once

#include "db/table_macros.h"

namespace db {

// Identification types; when `validar` is "S" and `largo` above 0 an
// identification must have exactly `largo` characters. Downloaded ("tipoIden").
#define VX_COLUMNS_Tipoiden(C) \
  C(empresaId, Text)     \
  C(codigo, Text)        \
  C(descripcion, Text)   \
  C(validar, Text)       \
  C(largo, Integer)      \
  C(estado, Text)        \
  C(updatedAt, DateTime)

VX_TABLE(Tipoiden, "tipoiden", TipoidenData, empresaId, codigo)

}  // namespace db
