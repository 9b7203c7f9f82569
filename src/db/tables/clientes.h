#pragma once

#include "db/table_macros.h"

namespace db {

// Customers of a company, keyed by identification number. Downloaded
// ("clientes"); customers created at checkout carry the upload state in
// `estado` ("P" pending, "#" failed, "A" accepted) and an empty `cliente`.
#define VX_COLUMNS_Clientes(C) \
  C(empresaId, Text)                          \
  C(idt, Text)                                \
  C(tipoiden, Text)                           \
  C(cliente, Text)                            \
  C(nombreRazonsocial, Text)                  \
  C(nombreComercial, Text)                    \
  C(direccion, Text)                          \
  C(direccion2, Text)                         \
  C(telefono, Text)                           \
  C(email, Text)                              \
  C(tipo, Text)                               \
  C(subtipo, Text)                            \
  C(vendedor, Text)                           \
  C(tipoPrecio, Text)                         \
  C(impuesto, Text)                           \
  C(termino, Text)                            \
  C(consumo, Real)                            \
  C(cupo, Real)                               \
  C(ctamayorcliente, Text, insertDefault("")) \
  C(estado, Text)                             \
  C(updatedAt, DateTime)

VX_TABLE(Clientes, "clientes", Cliente, empresaId, idt)

// The order area's list and search, by legal name; the customers still to
// send (estado "P" or "#").
VX_INDEXES(Clientes,
           namedIndex("clientes_nombre", {C::empresaId, C::nombreRazonsocial, C::idt}),
           namedIndex("clientes_estado", {C::empresaId, C::estado}))

}  // namespace db
