#pragma once

#include "db/table_macros.h"

namespace db {

// Collection details (kept in the schema; nothing writes them). The key puts
// the customer before the number.
#define VX_COLUMNS_Cobranzas1(C) \
  C(empresaId, Text)             \
  C(id, Integer)                 \
  C(fecha, DateTime)             \
  C(cobrador, Text)              \
  C(cliente, Text)               \
  C(tipodoc, Text)               \
  C(aplicar, Text)               \
  C(documento, Text)             \
  C(fechavcmto, DateTime)        \
  C(importe, Real)               \
  C(notas, Text)                 \
  C(estado, Text)                \
  C(updatedAt, DateTime)

VX_TABLE(Cobranzas1, "cobranzas1", Cobranzas1Data, empresaId, cliente, id)

}  // namespace db
