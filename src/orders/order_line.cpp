/*
 * Holds the arithmetic of one order line. The setters and public fields supply price, quantity and
 * percentages; the readers work from them at every call, gross first, then the capped discount,
 * then tax on what is left, so there is no stored result to update after a change.
 */
#include "orders/order_line.h"

#include "pos/typed_amount.h"

#include <algorithm>
#include <cmath>

namespace orders {

// The four figures are copied before `_product` takes over the parameter, because members are
// initialised in the order the class declares them.
OrderLine::OrderLine(Product product, double porcentajeImpuesto)
    : precio(product.precio),
      porcentajeDescuento(product.descto),
      precioOriginal(product.precio),
      descuentoOriginal(product.descto),
      _product(std::move(product)),
      _porcentajeImpuesto(porcentajeImpuesto) {}

void OrderLine::setBonificacion(double value) {
  // NaN needs its own test: it compares false with the maximum, and `std::max` would then turn it
  // into 0.
  if (std::isnan(value) || value > pos::TypedAmount::kMaximum) return;
  _bonificacion = std::max(0.0, value);
}

void OrderLine::setDescuentoManual(double value) {
  if (std::isnan(value)) return;
  _descuentoManual = std::clamp(value, 0.0, 100.0);
}

void OrderLine::resetearPreciosOriginales() {
  precio = precioOriginal;
  porcentajeDescuento = descuentoOriginal;
}

void OrderLine::aplicarPrecioEspecial(double rangePrecio, double rangePorcentaje) {
  precio = rangePrecio > 0 ? rangePrecio : precioOriginal;
  porcentajeDescuento = rangePorcentaje;
}

namespace {

double bonusShareOf(double bonus, double cantidad) {
  // 2 bonus units on 8 ordered give 25; a quantity of 0 gives 0, with no division.
  return (bonus > 0 && cantidad > 0) ? bonus / cantidad * 100.0 : 0.0;
}

}  // namespace

double OrderLine::bonusShare() const { return bonusShareOf(_bonificacion, cantidad); }

double OrderLine::totalDiscountWith(double manual, double bonus) const {
  return porcentajeDescuento + manual + bonusShareOf(bonus, cantidad);
}

// From 90 to 105 breaks the rule, from 110 to 105 does not; the negated tests make a NaN `after`
// break it too.
bool OrderLine::passesAHundred(double before, double after) { return !(after <= 100.0) && !(after <= before); }

QString OrderLine::aHundredRule() {
  return QStringLiteral("El descuento total de la línea no puede pasar de 100%.");
}

double OrderLine::combinedPercentage() const { return std::min(100.0, totalDiscount()); }

double OrderLine::gross() const { return precio * cantidad; }

double OrderLine::descuento() const { return combinedPercentage() / 100.0 * gross(); }

double OrderLine::stotal() const { return gross() - descuento(); }

double OrderLine::impuesto() const {
  if (!_product.isTaxed()) return 0.0;
  // 3 units at 10 with 20 % discount and an 18 % rate: 30 gross, 24 net, 4.32 tax.
  return (gross() - combinedPercentage() / 100.0 * gross()) * (_porcentajeImpuesto / 100.0);
}

double OrderLine::total() const { return gross() - descuento() + impuesto(); }

}  // namespace orders
