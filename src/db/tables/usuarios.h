#pragma once

#include "db/table_macros.h"

namespace db {

// Users known on this device, one row per login whatever the company;
// `empresa_id` is the company of the last online login or switch. `pin`
// holds a PinDigest digest or the no-PIN placeholder, and is masked in the
// text forms.
#define VX_COLUMNS_Usuarios(C) \
  C(login, Text)            \
  C(nombres, Text)          \
  C(apellidos, Text)        \
  C(pin, Text, masked)      \
  C(telefono, Text)         \
  C(vendedor, Text)         \
  C(caja, Text)             \
  C(supervisor, Text)       \
  C(empresaId, Text)        \
  C(archivoImagen, Integer) \
  C(updatedAt, DateTime)

VX_TABLE(Usuarios, "usuarios", Usuario, login)

}  // namespace db
