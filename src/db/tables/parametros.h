#pragma once

#include "db/table_macros.h"

namespace db {

// Per-company settings: identity, synchronisation period and last time,
// discount permission, two printer set-ups and the logo. Keyed by `empresa`
// (not `empresa_id`); written at login, by the settings and by the
// synchronisation, never downloaded.
#define VX_COLUMNS_Parametros(C) \
  C(empresa, Text)             \
  C(nombre, Text)              \
  C(nombrecomercial, Text)     \
  C(ruc, Text)                 \
  C(direccion, Text)           \
  C(ciudad, Text)              \
  C(telefono, Text)            \
  C(email, Text)               \
  C(webpage, Text)             \
  C(persona, Text)             \
  C(constribuyente, Text)      \
  C(agente, Text)              \
  C(contabilidad, Text)        \
  C(regimen, Text)             \
  C(emisiondocelec, Text)      \
  C(intervaloSync, Integer)    \
  C(desctosybonif, Text)       \
  C(destination, Text)         \
  C(port, Integer)             \
  C(paper, Text)               \
  C(templatePath, Text)        \
  C(templateIsAsset, Boolean)  \
  C(saveRendered, Boolean)     \
  C(destination2, Text)        \
  C(port2, Integer)            \
  C(paper2, Text)              \
  C(templatePath2, Text)       \
  C(templateIsAsset2, Boolean) \
  C(saveRendered2, Boolean)    \
  C(imagenBlob, Bytes)         \
  C(updatedSync, DateTime)     \
  C(updatedAt, DateTime)

VX_TABLE(Parametros, "parametros", Parametro, empresa)

}  // namespace db
