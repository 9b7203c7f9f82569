#pragma once

#include "db/table_macros.h"

namespace db {

// Receivable documents of customers (kept in the schema; nothing writes them).
#define VX_COLUMNS_Cartera(C) \
  C(empresaId, Text)          \
  C(idtCliente, Text)         \
  C(tipodoc, Text)            \
  C(transaccion, Text)        \
  C(documento, Text)          \
  C(fecha, DateTime)          \
  C(fechaVcmto, DateTime)     \
  C(monto, Real)              \
  C(saldo, Real)              \
  C(vendedor, Text)           \
  C(notas, Text)              \
  C(updatedAt, DateTime)

VX_TABLE(Cartera, "cartera", CarteraData, empresaId, idtCliente, documento)

}  // namespace db
