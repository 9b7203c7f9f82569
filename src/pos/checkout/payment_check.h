#pragma once

#include <QString>

#include <vector>

namespace pos {

// One payment entry of the checkout: a payment form and its amount.
struct PaymentEntry {
  QString codigo;
  QString descripcion;
  double valor = 0.0;
};

// Whether the payments of the checkout cover its total: S the entries' sum,
// T the total in cents, R what the cash has to cover (T less S, in cents).
struct PaymentCheck {
  double sum = 0.0;
  double total = 0.0;
  double remaining = 0.0;
  bool valid = false;
  QString message;  // empty when valid

  // Money comparisons allow 0.01 of difference.
  static constexpr double kTolerance = 0.01;

  static PaymentCheck evaluate(double total, const std::vector<PaymentEntry>& pagos, double cash);
  static double sumOf(const std::vector<PaymentEntry>& pagos);
  // What is still to pay before a new entry: total less cash less entries (not rounded).
  static double pending(double total, double cash, const std::vector<PaymentEntry>& pagos);
  // The leading part of a cash text that is digits with at most one point and two decimals.
  static QString filterCashText(const QString& text);
  // A typed amount: 0 when it is not a number.
  static double parseAmount(const QString& text);
};

}  // namespace pos
