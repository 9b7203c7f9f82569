#pragma once

#include "db/table_macros.h"

namespace db {

// Collectors (kept in the schema; nothing writes them).
#define VX_COLUMNS_Cobradores(C) \
  C(empresaId, Text)             \
  C(cobrador, Text)              \
  C(nombre, Text)                \
  C(login, Text)                 \
  C(tipotrx, Text)               \
  C(tipotrxche, Text)            \
  C(tipotrxrtf, Text)            \
  C(estado, Text)                \
  C(updatedAt, DateTime)

VX_TABLE(Cobradores, "cobradores", Cobradore, empresaId, cobrador)

}  // namespace db
