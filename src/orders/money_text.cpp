/*
 * Formats doubles as text by patching the digits that a number formatter returns.
 */
#include "orders/money_text.h"

#include "backend/sync/money_text.h"

#include <QLocale>

#include <cmath>

namespace orders {

QString formatearValor(double value) {
  QString text = backend::fixedText(value, 2);
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  const qsizetype firstDigit = text.startsWith(QLatin1Char('-')) ? 1 : 0;
  // Going from right to left keeps the positions still to visit valid: "-123456.00" has its point
  // at 7, gets a comma at 4, and i = 1 stops before "-," could arise.
  for (qsizetype i = (point < 0 ? text.size() : point) - 3; i > firstDigit; i -= 3) text.insert(i, QLatin1Char(','));
  return text;
}

QString decimalText(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && std::isfinite(value)) {
    text += QStringLiteral(".0");
  }
  return text;
}

}  // namespace orders
