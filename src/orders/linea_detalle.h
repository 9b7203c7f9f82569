#pragma once

#include "db/tables/ordenes1.h"

namespace orders {

// The amounts of one stored order line, exactly as the upload sends them:
// the discount percentage of the subtotal, and the VAT stored with the line
// (`porcentaje_iva`) on what is left. The dashboard's totals and the order
// detail use these, so the three show one amount.
struct LineaDetalle {
  double descuento = 0;
  double impuesto = 0;
  double total = 0;
  bool gravado = false;  // a VAT rate above 0 is stored with the line
  double porcentajeIva = 0;
  static LineaDetalle of(const db::Ordenes1Data& line);
};

}  // namespace orders
