/*
 * Declares a table keyed by company and number, whose columns all reject NULL when a row is read.
 */
#pragma once

#include "db/table_macros.h"

namespace db {

// Collection receipts (kept in the schema; nothing writes them).
#define VX_COLUMNS_Cobranzas(C) \
  C(empresaId, Text)            \
  C(id, Integer)                \
  C(fecha, DateTime)            \
  C(cobrador, Text)             \
  C(cliente, Text)              \
  C(tipodoc, Text)              \
  C(documento, Text)            \
  C(importe, Real)              \
  C(notas, Text)                \
  C(deposito, Text)             \
  C(banco, Text)                \
  C(comprobante, Text)          \
  C(estado, Text)               \
  C(updatedAt, DateTime)

// The key is columns 0 and 1, so two companies can each have a row with id 5.
VX_TABLE(Cobranzas, "cobranzas", Cobranza, empresaId, id)

}  // namespace db
