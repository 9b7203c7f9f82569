#include "backend/sync/money_text.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace backend {
namespace {

// Digits printed past the point: enough that the printed tail can never turn a
// double near a tie of a few decimals into an exact tie.
constexpr int kExactDigits = 60;

}  // namespace

QString fixedText(double value, int decimals) {
  if (!std::isfinite(value)) return QString::number(value);
  if (decimals < 0) decimals = 0;
  const int size = std::snprintf(nullptr, 0, "%.*f", kExactDigits, std::fabs(value));
  std::string exact(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(exact.data(), exact.size(), "%.*f", kExactDigits, std::fabs(value));
  exact.resize(static_cast<size_t>(size));

  const size_t point = exact.find('.');
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<size_t>(decimals));
  const bool roundUp = exact[point + 1 + static_cast<size_t>(decimals)] >= '5';
  if (roundUp) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[static_cast<size_t>(i)];
    }
  }
  const size_t intDigits = digits.size() - static_cast<size_t>(decimals);
  std::string text = digits.substr(0, intDigits);
  if (decimals > 0) text += '.' + digits.substr(intDigits);
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  if (value < 0 && !zero) text.insert(text.begin(), '-');
  return QString::fromStdString(text);
}

}  // namespace backend
