#pragma once

#include "orders/product.h"

namespace orders {

// One product of the order being taken, with its quantity, the price and
// discount in force, bonus units, manual discount and the tax rate.
//
// Amounts are computed on every read and never rounded. The discount
// percentages add up (list or range discount + manual discount + the bonus
// share); their sum is capped at 100 % so that a line never has a negative
// amount.
class OrderLine {
 public:
  OrderLine(Product product, double porcentajeImpuesto);

  const Product& product() const { return _product; }

  double cantidad = 1;
  double precio = 0;               // unit price in force
  double porcentajeDescuento = 0;  // discount percentage in force
  double precioOriginal = 0;
  double descuentoOriginal = 0;

  double bonificacion() const { return _bonificacion; }
  double descuentoManual() const { return _descuentoManual; }
  double porcentajeImpuesto() const { return _porcentajeImpuesto; }
  void setPorcentajeImpuesto(double rate) { _porcentajeImpuesto = rate; }

  // Bonus units, never below 0; a value no finite number within the
  // typed-amount bound (pos::TypedAmount) leaves them as they were.
  void setBonificacion(double value);
  // Manual discount percentage, within 0 to 100; NaN leaves it as it was.
  void setDescuentoManual(double value);
  void resetearPreciosOriginales();
  // The range price when above 0 (else the list price); the range percentage in any case.
  void aplicarPrecioEspecial(double rangePrecio, double rangePorcentaje);

  // Bonus units as a discount percentage of the ordered quantity.
  double bonusShare() const;
  // porcentajeDescuento + `manual` + the share of `bonus` units, not capped:
  // what the line's discount would be with those values in place of its own.
  double totalDiscountWith(double manual, double bonus) const;
  // The line's own total discount, not capped.
  double totalDiscount() const { return totalDiscountWith(_descuentoManual, _bonificacion); }
  // Whether a change that takes a line's total discount from `before` to
  // `after` breaks the rule of 100 %: past it, and higher than it was (a
  // change that lowers it is always taken). The bonus units, the manual
  // discount and the quantity keep to it.
  static bool passesAHundred(double before, double after);
  // That rule as a refusal says it.
  static QString aHundredRule();
  // porcentajeDescuento + descuentoManual + bonus share, capped at 100.
  double combinedPercentage() const;
  double gross() const;  // precio × cantidad
  double descuento() const;
  double stotal() const;
  double impuesto() const;
  double total() const;

 private:
  Product _product;
  double _bonificacion = 0;
  double _descuentoManual = 0;
  double _porcentajeImpuesto = 0;
};

}  // namespace orders
