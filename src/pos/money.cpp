#include "pos/money.h"

#include <charconv>
#include <cmath>
#include <string>

namespace pos {
namespace {

// Adds one unit in the last place of a string of decimal digits.
void incrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

QString Money::toStringAsFixed(double value, int digits) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (digits < 0) digits = 0;

  // A double's exact decimal expansion has at most 1074 fractional digits,
  // so this precision writes the value without any rounding.
  constexpr int kExact = 1100;
  char buffer[1500];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, kExact);
  const std::string exact(buffer, ec == std::errc() ? end : buffer);
  const size_t point = exact.find('.');
  const std::string whole = exact.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : exact.substr(point + 1);

  std::string kept = whole + fraction.substr(0, size_t(digits));
  kept.resize(whole.size() + size_t(digits), '0');
  // The remainder is at least half a unit exactly when its first digit is 5 or more.
  if (fraction.size() > size_t(digits) && fraction[size_t(digits)] >= '5') incrementDigits(kept);

  const size_t wholeLength = kept.size() - size_t(digits);
  std::string text = kept.substr(0, wholeLength);
  if (digits > 0) text += '.' + kept.substr(wholeLength);
  const bool zero = kept.find_first_not_of('0') == std::string::npos;
  if (value < 0 && !zero) text.insert(text.begin(), '-');
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

double Money::round2(double value) {
  if (!std::isfinite(value)) return value;
  return toStringAsFixed(value, 2).toDouble();
}

double Money::roundCents(double value) { return cents(value) / 100.0; }

double Money::cents(double value) { return std::round(value * 100.0); }

double Money::round4(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 9.0e14) return value;  // no fraction left to round
  return double(std::llround(value * 10000.0)) / 10000.0;
}

}  // namespace pos
