#pragma once

#include "db/table_macros.h"

namespace db {

// Customer subtypes of a company. Downloaded ("subtiposClientes").
#define VX_COLUMNS_SubtiposClientes(C) \
  C(empresaId, Text)     \
  C(subtipo, Text)       \
  C(descripcion, Text)   \
  C(estado, Text)        \
  C(updatedAt, DateTime)

VX_TABLE(SubtiposClientes, "subtipos_clientes", SubtiposCliente, empresaId, subtipo)

}  // namespace db
