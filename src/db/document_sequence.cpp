#include "db/document_sequence.h"

#include <cmath>

namespace db {

QString DocumentSequence::pad(const QString& text) {
  if (text.size() >= kWidth) return text.right(kWidth);
  return text.rightJustified(kWidth, QLatin1Char('0'));
}

QString DocumentSequence::fromStartData(const nlohmann::ordered_json& value) {
  if (value.is_null()) return pad(QString());
  if (value.is_string()) return pad(QString::fromStdString(value.get<std::string>()));
  if (value.is_number_integer()) {
    return pad(value.is_number_unsigned() ? QString::number(value.get<quint64>())
                                          : QString::number(value.get<qint64>()));
  }
  if (value.is_number_float()) {
    // A whole number sent as a real ("1234.0") is still a document number.
    const double d = value.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) {
      return pad(QString::number(static_cast<qint64>(d)));
    }
    return pad(QString::number(d, 'g', 17));
  }
  return pad(QString::fromStdString(value.dump()));
}

}  // namespace db
