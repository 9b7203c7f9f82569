#include "pos/typed_amount.h"

#include "pos/money.h"

#include <cmath>

namespace pos {

bool TypedAmount::fits(double value) { return std::isfinite(value) && std::fabs(value) <= kMaximum; }

QString TypedAmount::maximumText() {
  const QString fixed = Money::toStringAsFixed(kMaximum, 2);
  QString whole = fixed.left(fixed.indexOf(QLatin1Char('.')));
  for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
  return QStringLiteral("$") + whole + fixed.mid(fixed.indexOf(QLatin1Char('.')));
}

QString TypedAmount::refusal() {
  return QStringLiteral("El valor debe ser un número no mayor a ") + maximumText() + QStringLiteral(".");
}

}  // namespace pos
