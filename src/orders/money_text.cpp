#include "orders/money_text.h"

#include "backend/sync/money_text.h"

namespace orders {

QString formatearValor(double value) {
  QString text = backend::fixedText(value, 2);
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  const qsizetype firstDigit = text.startsWith(QLatin1Char('-')) ? 1 : 0;
  for (qsizetype i = (point < 0 ? text.size() : point) - 3; i > firstDigit; i -= 3) text.insert(i, QLatin1Char(','));
  return text;
}

}  // namespace orders
