/*
 * Column list of the `promociones` table, passed to VX_TABLE together with its row type and key;
 * the start and end dates and the weekday columns are plain texts.
 */
#pragma once

#include "db/table_macros.h"

namespace db {

// Promotion headers. Created with the schema; nothing reads or writes them.
#define VX_COLUMNS_Promociones(C) \
  C(empresaId, Text)     \
  C(codigo, Text)        \
  C(descripcion, Text)   \
  C(dia1, Text)          \
  C(dia2, Text)          \
  C(dia3, Text)          \
  C(dia4, Text)          \
  C(fechaini, Text)      \
  C(fechafin, Text)      \
  C(domingo, Text)       \
  C(lunes, Text)         \
  C(martes, Text)        \
  C(miercoles, Text)     \
  C(jueves, Text)        \
  C(viernes, Text)       \
  C(sabado, Text)        \
  C(estado, Text)        \
  C(updatedAt, DateTime)

// One header per promotion code within a company; another company may use the same code.
VX_TABLE(Promociones, "promociones", Promocione, empresaId, codigo)

}  // namespace db
