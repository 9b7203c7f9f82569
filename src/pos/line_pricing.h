#pragma once

#include "db/tables/precios2.h"
#include "db/tables/ventasp1.h"
#include "pos/cart.h"

#include <optional>
#include <vector>

namespace pos {

// The effective discount (percent, within 0..100) and price of one package.
struct PrecioDescuento {
  double desctoEfec = 0.0;
  double precioEfec = 0.0;
};

// The stored amounts of one line; nothing is rounded.
struct LineAmounts {
  double divisor = 1.0;      // fractions per package for a "Fracción" line, else 1
  double precio = 0.0;       // unit price in the line's size
  double gross = 0.0;        // precio x quantity
  double descuento = 0.0;    // percent
  double discountAmount = 0.0;
  double subtotal = 0.0;     // gross less the discount, never below 0
  bool impuesto = false;
  double imptosvlr = 0.0;
  double total = 0.0;
  double numfra = 1.0;
  QString fraccion;          // "F" or "C"
  bool isPriceless() const { return !(precio > 0.0); }
};

// The four totals of a sale, each rounded to cents.
struct SaleTotals {
  double subtotalVenta = 0.0;
  double descuentoVenta = 0.0;
  double ivaVenta = 0.0;
  double totalVenta = 0.0;
};

// The one pricing rule of a cart line and the sums of a sale.
class LinePricing {
 public:
  LinePricing() = delete;

  // Base price and discount, replaced by the quantity range when one holds
  // the quantity; then the surcharge first eats the discount and only what is
  // left of it raises the price.
  static PrecioDescuento effective(double baseDescto, double basePrecio, const std::optional<db::Precios2Data>& range,
                                   double recargoPorcentaje);

  // `factor` for a "Fracción" line whose factor is not 0; 1 otherwise.
  static double divisor(const Cart& line);

  static LineAmounts amounts(const Cart& line, const PrecioDescuento& effective, double taxRate);

  // Totals from stored lines: each line's stored price, quantity and
  // discount, with the tax recomputed at `taxRate`.
  static SaleTotals fromStoredLines(const std::vector<db::Ventasp1Data>& lines, double taxRate);
  // Totals from priced in-memory lines; the total is made of the rounded parts.
  static SaleTotals fromPricedLines(const std::vector<LineAmounts>& lines);

  // Discount percent clamped to 0..100.
  static double clampPercent(double percent);
};

}  // namespace pos
