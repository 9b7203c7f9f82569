#pragma once

#include "db/table_macros.h"

namespace db {

// Products of a company. Downloaded ("productos").
#define VX_COLUMNS_Productos(C) \
  C(empresaId, Text)        \
  C(producto, Text)         \
  C(descripcion, Text)      \
  C(descripfab, Text)       \
  C(tipoinv, Text)          \
  C(invpos, Text)           \
  C(clase, Text)            \
  C(ecommerce, Text)        \
  C(comanda, Text)          \
  C(subclase, Text)         \
  C(marca, Text)            \
  C(medida, Text)           \
  C(servicio, Text)         \
  C(serielote, Text)        \
  C(impuesto, Text)         \
  C(codbarra, Text)         \
  C(codfabrica, Text)       \
  C(conteo, Text)           \
  C(presentacion, Text)     \
  C(especificacion, Text)   \
  C(generico, Text)         \
  C(factor, Real)           \
  C(archivoImagen, Integer) \
  C(estado, Text)           \
  C(updatedAt, DateTime)

VX_TABLE(Productos, "productos", Producto, empresaId, producto)

// The barcode entry's second and third steps (and every code not found), the
// till's search order (description, then code, as its statement asks), and
// the newest products (the search tab's first page, the image download).
VX_INDEXES(Productos,
           namedIndex("productos_codbarra", {C::empresaId, C::codbarra}),
           namedIndex("productos_conteo", {C::empresaId, C::conteo}),
           namedIndex("productos_descripcion", {C::empresaId, C::descripcion, C::producto}),
           namedIndex("productos_updated_at", {C::empresaId, C::updatedAt}))

}  // namespace db
