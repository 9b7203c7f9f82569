/*
 * Writes numbers as text; a quantity is rounded before the whole-number test, so 2.99999 becomes
 * "3".
 */
#include "pos/number_text.h"

#include "db/value_text.h"
#include "pos/money.h"

#include <cmath>

namespace pos {

QString NumberText::decimal(double value) { return db::textForm(value); }

QString NumberText::cantidad(double value) {
  const double v = Money::round4(value);
  if (std::isfinite(v) && std::fabs(v) < 9.0e15 && v == std::trunc(v)) return QString::number(qint64(v));
  return db::textForm(v);
}

}  // namespace pos
