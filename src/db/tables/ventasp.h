#pragma once

#include "db/table_macros.h"

namespace db {

// Sale headers: one row a sale, numbered within the company.
#define VX_COLUMNS_Ventasp(C)                      \
  C(empresaId, Text)                               \
  C(id, Integer)                                   \
  C(fecha, DateTime)                               \
  C(caja, Text)                                    \
  C(tipotrx, Text)                                 \
  C(cliente, Text, insertDefault(""))              \
  C(vendedor, Text, insertDefault(""))             \
  C(vendedor2, Text, nullable)                     \
  C(tiporecargo, Text, nullable)                   \
  C(notas, Text, nullable)                         \
  C(mesa, Text, nullable, defaultsTo(""))          \
  C(npersonas, Integer, nullable, defaultsTo(0))   \
  C(atencion, Text, nullable)                      \
  C(ruta, Text, nullable)                          \
  C(puntoentrega, Text, nullable)                  \
  C(idLogin, Text)                                 \
  C(status, Text, insertDefault("A"))              \
  C(cambio, Real, defaultsTo(0.0))                 \
  C(recargo, Real, defaultsTo(0.0))                \
  C(propina, Real, defaultsTo(0.0))                \
  C(neto, Real, defaultsTo(0.0))                   \
  C(estado, Text, insertDefault("P"))              \
  C(errormsg, Text, nullable)                      \
  C(nocierre, Integer, defaultsTo(0))              \
  C(updatedAt, DateTime)

VX_TABLE(Ventasp, "ventasp", VentaspData, empresaId, id)

// A year of sales is 150 000 rows: every statement reads the few it needs.
// - the open sale of a till and login (status "A"), the newest first;
// - the sales still to send (estado "P" or "#") of the company or a till:
//   the cycle's uploads and the cash close;
// - the sales no close has stamped (nocierre 0), of a login, the newest
//   first: the till's home list and the close's stamp.
VX_INDEXES(Ventasp,
           namedIndex("ventasp_abierta", {C::empresaId, C::status, C::caja, C::idLogin, C::id}),
           namedIndex("ventasp_estado", {C::empresaId, C::estado, C::status, C::caja}),
           namedIndex("ventasp_nocierre", {C::empresaId, C::nocierre, C::idLogin, C::id}))

}  // namespace db
