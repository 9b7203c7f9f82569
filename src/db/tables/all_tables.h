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
#include "db/tables/bodegas.h"
#include "db/tables/cajas.h"
#include "db/tables/clientes.h"
#include "db/tables/clientes2.h"
#include "db/tables/formas_pago.h"
#include "db/tables/parametros.h"
#include "db/tables/periodos.h"
#include "db/tables/tipoprecio.h"
#include "db/tables/precios.h"
#include "db/tables/precios2.h"
#include "db/tables/productos.h"
#include "db/tables/productos2.h"
#include "db/tables/ingredientes.h"
#include "db/tables/promociones.h"
#include "db/tables/promociones1.h"
#include "db/tables/promociones2.h"
#include "db/tables/promociones3.h"
#include "db/tables/promociones4.h"
#include "db/tables/promociones5.h"
#include "db/tables/promociones6.h"
#include "db/tables/archivo.h"
#include "db/tables/stock.h"
#include "db/tables/subtipos_clientes.h"
#include "db/tables/terminos.h"
#include "db/tables/impuestos.h"
#include "db/tables/tipoiden.h"
#include "db/tables/tipos_clientes.h"
#include "db/tables/usuarios.h"

// clang-format off
#define VX_ALL_TABLES(T)                                        \
  T(Bodegas, bodegas)                \
  T(Cajas, cajas)                    \
  T(Cartera, cartera)                                           \
  T(Cobradores, cobradores)                                     \
  T(Cobranzas, cobranzas)                                       \
  T(Cobranzas1, cobranzas1)                                     \
  T(Clientes, clientes)              \
  T(Clientes2, clientes2)            \
  T(FormasPago, formasPago)          \
  T(Ordenes, ordenes)                                           \
  T(Ordenes1, ordenes1)                                         \
  T(Parametros, parametros)          \
  T(Periodos, periodos)              \
  T(Tipoprecio, tipoprecio)          \
  T(Precios, precios)                \
  T(Precios2, precios2)              \
  T(Productos, productos)            \
  T(Productos2, productos2)          \
  T(Ingredientes, ingredientes)      \
  T(Promociones, promociones)        \
  T(Promociones1, promociones1)      \
  T(Promociones2, promociones2)      \
  T(Promociones3, promociones3)      \
  T(Promociones4, promociones4)      \
  T(Promociones5, promociones5)      \
  T(Promociones6, promociones6)      \
  T(Archivo, archivo)                \
  T(Stock, stock)                    \
  T(SubtiposClientes, subtiposClientes) \
  T(Terminos, terminos)              \
  T(Impuestos, impuestos)            \
  T(Tipoiden, tipoiden)              \
  T(TiposClientes, tiposClientes)    \
  T(Usuarios, usuarios)              \
  T(Ventasp, ventasp)                                           \
  T(Ventasp1, ventasp1)                                         \
  T(Ventasp2, ventasp2)                                         \
  T(Carttemp, carttemp)
// clang-format on
