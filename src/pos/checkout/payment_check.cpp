#include "pos/checkout/payment_check.h"

#include "pos/money.h"

#include <QRegularExpression>

#include <cmath>

namespace pos {

double PaymentCheck::sumCentsOf(const std::vector<PaymentEntry>& pagos) {
  double sum = 0.0;
  for (const PaymentEntry& p : pagos) {
    const double cents = Money::cents(p.valor);
    if (cents > 0) sum += cents;
  }
  return sum;
}

PaymentCheck PaymentCheck::evaluate(double total, const std::vector<PaymentEntry>& pagos, double cash) {
  const double t = Money::cents(total);
  const double s = sumCentsOf(pagos);
  const double r = t - s;
  PaymentCheck check;
  check.sum = s / 100.0;
  check.total = t / 100.0;
  check.remaining = r / 100.0;
  if (beyond(s, t)) {
    check.message = QStringLiteral("La suma de las formas de pago no puede superar el total del carrito.");
  } else if (!shortOf(Money::cents(cash) + s, t)) {
    check.valid = true;
  } else if (r == t) {
    check.message = QStringLiteral("El valor en efectivo no puede ser menor al total a pagar.");
  } else {
    check.message = QStringLiteral("Falta cubrir $") + Money::toStringAsFixed(check.remaining, 2) +
                    QStringLiteral(" del total de la venta.");
  }
  return check;
}

double PaymentCheck::pending(double total, double cash, const std::vector<PaymentEntry>& pagos) {
  return (Money::cents(total) - Money::cents(cash) - sumCentsOf(pagos)) / 100.0;
}

double PaymentCheck::change(double total, const std::vector<PaymentEntry>& pagos, double cash) {
  return (Money::cents(cash) - (Money::cents(total) - sumCentsOf(pagos))) / 100.0;
}

PaymentCheck::CashText PaymentCheck::readCashText(const QString& typed) {
  const qsizetype commas = typed.count(QLatin1Char(','));
  if (commas + typed.count(QLatin1Char('.')) > 1) return {.text = typed, .secondSeparator = true};
  QString text = typed;
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  return {.text = text, .commaTaken = commas > 0};
}

QString PaymentCheck::oneSeparatorRule() {
  return QStringLiteral("Escriba los decimales con un solo punto, sin separar los miles (1000.5).");
}

QString PaymentCheck::filterCashText(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^\\d*\\.?\\d{0,2}"));
  const auto match = pattern.match(text);
  return match.hasMatch() ? match.captured(0) : QString();
}

double PaymentCheck::parseAmount(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  // A number too large for a double reads as the infinity it overflows to,
  // so that the typed-amount bound refuses it rather than taking it as 0.
  return ok || std::isinf(value) ? value : 0.0;
}

}  // namespace pos
