#pragma once

#include "db/table_macros.h"

namespace db {

// Payment terms of a company (`cantdias` is a real). Downloaded ("terminosCxc").
#define VX_COLUMNS_Terminos(C) \
  C(empresaId, Text)     \
  C(termino, Text)       \
  C(descripcion, Text)   \
  C(cantdias, Real)      \
  C(estado, Text)        \
  C(updatedAt, DateTime)

VX_TABLE(Terminos, "terminos", Termino, empresaId, termino)

}  // namespace db
