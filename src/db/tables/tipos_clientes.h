#pragma once

#include "db/table_macros.h"

namespace db {

// Customer types of a company. Downloaded ("tiposClientes").
#define VX_COLUMNS_TiposClientes(C) \
  C(empresaId, Text)     \
  C(tipo, Text)          \
  C(descripcion, Text)   \
  C(captura, Text)       \
  C(estado, Text)        \
  C(updatedAt, DateTime)

VX_TABLE(TiposClientes, "tipos_clientes", TiposCliente, empresaId, tipo)

}  // namespace db
