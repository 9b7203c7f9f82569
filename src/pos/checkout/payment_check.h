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
//
// Every amount is counted in whole cents (`Money::cents`), each entry as the
// cents its payment row stores, so that the page, the commit and the stored
// rows add up the same numbers, and one cent of difference is allowed the
// same way whatever the total.
struct PaymentCheck {
  double sum = 0.0;
  double total = 0.0;
  double remaining = 0.0;
  bool valid = false;
  QString message;  // empty when valid

  // Money comparisons allow one cent of difference.
  static constexpr double kToleranceCents = 1.0;

  static PaymentCheck evaluate(double total, const std::vector<PaymentEntry>& pagos, double cash);
  // The entries' sum in whole cents; an entry of no cent counts nothing (it
  // gets no payment row).
  static double sumCentsOf(const std::vector<PaymentEntry>& pagos);
  // What is still to pay before a new entry: total less cash less entries.
  static double pending(double total, double cash, const std::vector<PaymentEntry>& pagos);
  // The change: cash less what the entries leave of the total; negative
  // while the cash falls short.
  static double change(double total, const std::vector<PaymentEntry>& pagos, double cash);
  // Amounts in whole cents: whether `amount` falls short of `target`, or
  // goes beyond `limit`, by more than the cent allowed.
  static bool shortOf(double amountCents, double targetCents) { return amountCents + kToleranceCents < targetCents; }
  static bool beyond(double amountCents, double limitCents) { return amountCents > limitCents + kToleranceCents; }
  // A text of "Valor efectivo" as typed or pasted, read as the field takes
  // it: blanks and the currency sign are dropped (" $12,50" is 12,50); a
  // comma is the decimal point ("12,5" is 12.5); the field keeps the leading
  // digits with their point ("12a" keeps 12). A second separator, a point or
  // a comma ("1,000.5", "12.5."), or a third decimal ("12.345", "1,000") is
  // refused, as an amount beyond the typed-amount bound is: the field keeps
  // what it had. The amount is read by the typed-amount rules (TypedAmount).
  struct CashText {
    QString text;             // what the field shows: digits, at most one point and two decimals
    double amount = 0.0;      // the cash it is; 0 for no number
    bool commaTaken = false;  // a comma was taken for the point
    QString refusal;          // not empty: refused, in these words
  };
  static CashText readCashText(const QString& typed);
  // The rule a text with a second separator broke.
  static QString oneSeparatorRule();
  // The rule a text with a third decimal broke.
  static QString twoDecimalsRule();
  // A typed amount: 0 when it is not a number; a number beyond a double's
  // range reads as an infinity (see TypedAmount for the bound).
  static double parseAmount(const QString& text);
};

}  // namespace pos
