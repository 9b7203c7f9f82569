#pragma once

#include "db/table_macros.h"

namespace db {

// Further delivery addresses of a customer, numbered by `linea`. Downloaded
// ("clientes2"); the six contact columns may be NULL.
#define VX_COLUMNS_Clientes2(C) \
  C(empresaId, Text)                \
  C(idt, Text)                      \
  C(linea, Integer)                 \
  C(ubicacion, Text)                \
  C(direccion, Text)                \
  C(proveedor, Text, nullable)      \
  C(referencia, Text, nullable)     \
  C(coordenadas, Text, nullable)    \
  C(telefono, Text, nullable)       \
  C(email, Text, nullable)          \
  C(coordenadasGps, Text, nullable) \
  C(estado, Text)                   \
  C(updatedAt, DateTime)

VX_TABLE(Clientes2, "clientes2", Clientes2Data, empresaId, idt, linea)

}  // namespace db
