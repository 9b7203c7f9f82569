/*
 * Prices one cart line in two steps, then sums sales. The price and discount from effective go
 * into amounts, which scales them to the line's size and adds tax without rounding. Totals round
 * only after summing, from either stored or freshly priced lines.
 */
#include "pos/line_pricing.h"

#include "pos/money.h"

#include <algorithm>

namespace pos {

double LinePricing::clampPercent(double percent) {
  if (percent < 0.0) return 0.0;
  if (percent > 100.0) return 100.0;
  return percent;
}

PrecioDescuento LinePricing::effective(double baseDescto, double basePrecio,
                                       const std::optional<db::Precios2Data>& range, double recargoPorcentaje) {
  double d = baseDescto;
  double p = basePrecio;
  if (range) {
    p = range->precio;
    d = range->porcentaje;
  }
  const double r = recargoPorcentaje;
  if (r > 0.0) {
    if (d >= r) {
      // A 10% discount under an 8% surcharge leaves 2% and the price unchanged.
      d -= r;
    } else if (d > 0.0) {
      // A 5% discount under an 8% surcharge is used up, and the remaining 3% turns a price of 100
      // into 103.
      p *= 1.0 + (r - d) / 100.0;
      d = 0.0;
    } else {
      p *= 1.0 + r / 100.0;
      d = 0.0;
    }
  }
  return {clampPercent(d), p};
}

double LinePricing::divisor(const Cart& line) {
  const double factor = line.product.factor();
  return line.isFraccion() && factor != 0.0 ? factor : 1.0;
}

LineAmounts LinePricing::amounts(const Cart& line, const PrecioDescuento& effective, double taxRate) {
  LineAmounts a;
  a.divisor = divisor(line);
  // A package at 12 with factor 10 sells fractions at 1.2, so three of them gross 3.6.
  a.precio = effective.precioEfec / a.divisor;
  a.gross = a.precio * line.quantity;
  a.descuento = effective.desctoEfec;
  a.discountAmount = a.descuento / 100.0 * a.gross;
  a.subtotal = std::max(0.0, a.gross - a.discountAmount);
  a.impuesto = line.product.isTaxed();
  a.imptosvlr = a.impuesto ? taxRate / 100.0 * a.subtotal : 0.0;
  a.total = a.subtotal + a.imptosvlr;
  a.numfra = line.isFraccion() ? a.divisor : 1.0;
  a.fraccion = line.fraccionLetter();
  return a;
}

SaleTotals LinePricing::fromStoredLines(const std::vector<db::Ventasp1Data>& lines, double taxRate) {
  double g = 0.0, d = 0.0, t = 0.0, n = 0.0;
  for (const db::Ventasp1Data& line : lines) {
    const double gross = line.precio * line.cantidad;
    const double percent = clampPercent(line.descuento);
    const double net = std::max(0.0, gross - percent / 100.0 * gross);
    // A line whose tax flag is null counts as untaxed.
    const double tax = line.impuesto.value_or(false) ? taxRate / 100.0 * net : 0.0;
    g += gross;
    d += percent / 100.0 * gross;
    t += tax;
    n += net + tax;
  }
  // The total is rounded from the unrounded sum, so it can differ by a cent from the sum of the
  // rounded parts.
  return {Money::round2(g), Money::round2(d), Money::round2(t), Money::round2(std::max(0.0, n))};
}

SaleTotals LinePricing::fromPricedLines(const std::vector<LineAmounts>& lines) {
  double g = 0.0, d = 0.0, t = 0.0;
  for (const LineAmounts& line : lines) {
    g += line.gross;
    d += line.discountAmount;
    t += line.imptosvlr;
  }
  SaleTotals totals{Money::round2(g), Money::round2(d), Money::round2(t), 0.0};
  // A subtotal of 1.004 plus tax of 0.004 gives 1.00 here, while fromStoredLines would round 1.008
  // to 1.01.
  totals.totalVenta = Money::round2(totals.subtotalVenta - totals.descuentoVenta + totals.ivaVenta);
  return totals;
}

}  // namespace pos
