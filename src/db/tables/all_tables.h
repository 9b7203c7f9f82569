#pragma once

// The schema: every table header, and every table in creation order as
// T(Declaration, accessor). The accessor is the lower camel case of the
// declaration. Adding a table: write its header in this folder, include it
// here and put its line into VX_ALL_TABLES at its place in the order.
// Lines marked "master data" are filled in with the master-data tables.

#include "db/tables/cartera.h"
#include "db/tables/carttemp.h"
#include "db/tables/cobradores.h"
#include "db/tables/cobranzas.h"
#include "db/tables/cobranzas1.h"
#include "db/tables/ordenes.h"
#include "db/tables/ordenes1.h"
#include "db/tables/ventasp.h"
#include "db/tables/ventasp1.h"
#include "db/tables/ventasp2.h"
// master data: #include "db/tables/bodegas.h"
// master data: #include "db/tables/cajas.h"
// master data: #include "db/tables/clientes.h"
// master data: #include "db/tables/clientes2.h"
// master data: #include "db/tables/formas_pago.h"
// master data: #include "db/tables/parametros.h"
// master data: #include "db/tables/periodos.h"
// master data: #include "db/tables/tipoprecio.h"
// master data: #include "db/tables/precios.h"
// master data: #include "db/tables/precios2.h"
// master data: #include "db/tables/productos.h"
// master data: #include "db/tables/productos2.h"
// master data: #include "db/tables/ingredientes.h"
// master data: #include "db/tables/promociones.h"
// master data: #include "db/tables/promociones1.h"
// master data: #include "db/tables/promociones2.h"
// master data: #include "db/tables/promociones3.h"
// master data: #include "db/tables/promociones4.h"
// master data: #include "db/tables/promociones5.h"
// master data: #include "db/tables/promociones6.h"
// master data: #include "db/tables/archivo.h"
// master data: #include "db/tables/stock.h"
// master data: #include "db/tables/subtipos_clientes.h"
// master data: #include "db/tables/terminos.h"
// master data: #include "db/tables/impuestos.h"
// master data: #include "db/tables/tipoiden.h"
// master data: #include "db/tables/tipos_clientes.h"
// master data: #include "db/tables/usuarios.h"

// clang-format off
#define VX_ALL_TABLES(T)                                        \
  /* master data  1 */ /* T(Bodegas, bodegas) */                \
  /* master data  2 */ /* T(Cajas, cajas) */                    \
  T(Cartera, cartera)                                           \
  T(Cobradores, cobradores)                                     \
  T(Cobranzas, cobranzas)                                       \
  T(Cobranzas1, cobranzas1)                                     \
  /* master data  7 */ /* T(Clientes, clientes) */              \
  /* master data  8 */ /* T(Clientes2, clientes2) */            \
  /* master data  9 */ /* T(FormasPago, formasPago) */          \
  T(Ordenes, ordenes)                                           \
  T(Ordenes1, ordenes1)                                         \
  /* master data 12 */ /* T(Parametros, parametros) */          \
  /* master data 13 */ /* T(Periodos, periodos) */              \
  /* master data 14 */ /* T(Tipoprecio, tipoprecio) */          \
  /* master data 15 */ /* T(Precios, precios) */                \
  /* master data 16 */ /* T(Precios2, precios2) */              \
  /* master data 17 */ /* T(Productos, productos) */            \
  /* master data 18 */ /* T(Productos2, productos2) */          \
  /* master data 19 */ /* T(Ingredientes, ingredientes) */      \
  /* master data 20 */ /* T(Promociones, promociones) */        \
  /* master data 21 */ /* T(Promociones1, promociones1) */      \
  /* master data 22 */ /* T(Promociones2, promociones2) */      \
  /* master data 23 */ /* T(Promociones3, promociones3) */      \
  /* master data 24 */ /* T(Promociones4, promociones4) */      \
  /* master data 25 */ /* T(Promociones5, promociones5) */      \
  /* master data 26 */ /* T(Promociones6, promociones6) */      \
  /* master data 27 */ /* T(Archivo, archivo) */                \
  /* master data 28 */ /* T(Stock, stock) */                    \
  /* master data 29 */ /* T(SubtiposClientes, subtiposClientes) */ \
  /* master data 30 */ /* T(Terminos, terminos) */              \
  /* master data 31 */ /* T(Impuestos, impuestos) */            \
  /* master data 32 */ /* T(Tipoiden, tipoiden) */              \
  /* master data 33 */ /* T(TiposClientes, tiposClientes) */    \
  /* master data 34 */ /* T(Usuarios, usuarios) */              \
  T(Ventasp, ventasp)                                           \
  T(Ventasp1, ventasp1)                                         \
  T(Ventasp2, ventasp2)                                         \
  T(Carttemp, carttemp)
// clang-format on
