#pragma once

#include "db/table_macros.h"

namespace db {

// Tills of a company. Written at the point-of-sale login and the company
// switches from the till's start data, and downloaded ("cajas").
#define VX_COLUMNS_Cajas(C) \
  C(empresaId, Text)         \
  C(caja, Text)              \
  C(descripcion, Text)       \
  C(mensaje, Text)           \
  C(serie, Text)             \
  C(tipotrx, Text)           \
  C(trxdescrip, Text)        \
  C(secuencial, Text)        \
  C(bodega, Text)            \
  C(impuesto, Text)          \
  C(impdescrip, Text)        \
  C(porcentajeIva, Real)     \
  C(recargo, Text)           \
  C(recargodescrip, Text)    \
  C(porcentajeRecargo, Real) \
  C(valormaxcf, Real)        \
  C(tipoPrecio, Text)        \
  C(moneda, Text)            \
  C(estado, Text)            \
  C(updatedAt, DateTime)

VX_TABLE(Cajas, "cajas", Caja, empresaId, caja)

}  // namespace db
