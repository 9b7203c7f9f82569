#include "pos/checkout/payment_check.h"

#include "pos/money.h"
#include "pos/typed_amount.h"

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
  QString text;
  text.reserve(typed.size());
  for (const QChar ch : typed) {
    if (!ch.isSpace() && ch != QLatin1Char('$')) text += ch;
  }
  const qsizetype commas = text.count(QLatin1Char(','));
  if (commas + text.count(QLatin1Char('.')) > 1) return {.refusal = oneSeparatorRule()};
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  static const QRegularExpression leading(QStringLiteral("^\\d*(\\.\\d*)?"));
  const QString kept = leading.match(text).captured(0);
  const qsizetype point = kept.indexOf(QLatin1Char('.'));
  if (point >= 0 && kept.size() - point - 1 > 2) return {.refusal = twoDecimalsRule()};
  const TypedAmount::Reading reading = TypedAmount::read(kept);
  if (reading.fault == TypedAmount::Fault::beyondBound) return {.refusal = TypedAmount::refusal()};
  return {.text = kept, .amount = reading.value, .commaTaken = commas > 0};
}

QString PaymentCheck::oneSeparatorRule() {
  return QStringLiteral("Escriba los decimales con un solo punto, sin separar los miles (1000.5).");
}

QString PaymentCheck::twoDecimalsRule() {
  return QStringLiteral("Escriba a lo sumo dos decimales, sin separar los miles (1000.50).");
}

double PaymentCheck::parseAmount(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  // A number too large for a double reads as the infinity it overflows to,
  // so that the typed-amount bound refuses it rather than taking it as 0.
  return ok || std::isinf(value) ? value : 0.0;
}

}  // namespace pos
