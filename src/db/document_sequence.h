#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace db {

// The document-sequence base of a till (`cajas.secuencial`) as the logins and
// the company switches write it from the till's start data ("nodocmto").
class DocumentSequence {
 public:
  static constexpr int kWidth = 9;

  // `text` padded on the left with "0" to nine characters; of a longer text
  // its last nine characters ("1234" gives "000001234", an empty text nine
  // zeros, "12345678901" gives "345678901").
  static QString pad(const QString& text);

  // The same from the start-data value, whatever its kind: a text as it
  // stands, a number in its plain decimal form, a missing or null value as
  // the empty text.
  static QString fromStartData(const nlohmann::ordered_json& value);
};

}  // namespace db
