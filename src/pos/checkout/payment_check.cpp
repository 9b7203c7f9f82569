#include "pos/checkout/payment_check.h"

#include "pos/money.h"

#include <QRegularExpression>

namespace pos {

double PaymentCheck::sumOf(const std::vector<PaymentEntry>& pagos) {
  double sum = 0.0;
  for (const PaymentEntry& p : pagos) sum += p.valor;
  return sum;
}

PaymentCheck PaymentCheck::evaluate(double total, const std::vector<PaymentEntry>& pagos, double cash) {
  PaymentCheck check;
  check.sum = sumOf(pagos);
  check.total = Money::roundCents(total);
  check.remaining = Money::roundCents(check.total - check.sum);
  if (check.sum > check.total + kTolerance) {
    check.message = QStringLiteral("La suma de las formas de pago no puede superar el total del carrito.");
  } else if (cash + check.sum + kTolerance >= check.total) {
    check.valid = true;
  } else if (check.remaining == check.total) {
    check.message = QStringLiteral("El valor en efectivo no puede ser menor al total a pagar.");
  } else {
    check.message = QStringLiteral("Falta cubrir $") + Money::toStringAsFixed(check.remaining, 2) +
                    QStringLiteral(" del total de la venta.");
  }
  return check;
}

double PaymentCheck::pending(double total, double cash, const std::vector<PaymentEntry>& pagos) {
  return total - cash - sumOf(pagos);
}

QString PaymentCheck::filterCashText(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^\\d*\\.?\\d{0,2}"));
  const auto match = pattern.match(text);
  return match.hasMatch() ? match.captured(0) : QString();
}

double PaymentCheck::parseAmount(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok ? value : 0.0;
}

}  // namespace pos
