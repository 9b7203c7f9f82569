/*
 * Sorts a typed text into an accepted amount or one of three faults, and words the notices that go
 * with a refusal. A text without a comma is parsed directly; one with a comma is parsed without it
 * just to choose the fault. The bound and its printed form both come from kMaximum.
 */
#include "pos/typed_amount.h"

#include "pos/money.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace pos {

// The bound itself fits, on either side of zero: 999999999.99 and -999999999.99 pass, 1000000000
// does not.
bool TypedAmount::fits(double value) { return std::isfinite(value) && std::fabs(value) <= kMaximum; }

namespace {

TypedAmount::Reading readPlain(const QString& trimmed) {
  using Fault = TypedAmount::Fault;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  if (ok) {
    if (std::isnan(value)) return {.fault = Fault::notANumber};
    if (!TypedAmount::fits(value)) return {.value = value, .fault = Fault::beyondBound};
    return {.value = value};
  }
  // A number written out that a double cannot hold ("1e400", 400 digits) is
  // one too large, not a text that is no number.
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+]?\\d+)?$"));
  if (!number.match(trimmed).hasMatch()) return {.fault = Fault::notANumber};
  const double infinity = std::numeric_limits<double>::infinity();
  return {.value = trimmed.startsWith(QLatin1Char('-')) ? -infinity : infinity, .fault = Fault::beyondBound};
}

}  // namespace

TypedAmount::Reading TypedAmount::read(const QString& text) {
  const QString trimmed = text.trimmed();
  if (!trimmed.contains(QLatin1Char(','))) return readPlain(trimmed);
  QString plain = trimmed;
  // The number found here is dropped: "10,5" parses as 105, yet the reading keeps value 0 with the
  // fault comma. A lone "," leaves an empty text and gives notANumber.
  plain.remove(QLatin1Char(','));
  return {.fault = readPlain(plain).fault == Fault::notANumber ? Fault::notANumber : Fault::comma};
}

QString TypedAmount::maximumNumberText() {
  const QString fixed = Money::toStringAsFixed(kMaximum, 2);
  QString whole = fixed.left(fixed.indexOf(QLatin1Char('.')));
  // Works from the right so that earlier positions stay valid: "999999999" gets commas at 6 and
  // then at 3.
  for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
  return whole + fixed.mid(fixed.indexOf(QLatin1Char('.')));
}

QString TypedAmount::maximumText() { return QStringLiteral("$") + maximumNumberText(); }

QString TypedAmount::refusal() {
  return QStringLiteral("El valor debe ser un número no mayor a ") + maximumText() + QStringLiteral(".");
}

QString TypedAmount::commaRule() { return QStringLiteral("Escriba los decimales con punto, sin comas (10.5)."); }

}  // namespace pos
