/*
 * Reads loosely typed JSON values as numbers, texts and map entries. The lookups return none for a
 * missing key as well as for null, and numberOf and textOf accept that none, so they can be
 * chained without a test between them. Malformed numbers also end as none or 0 and do not throw.
 */
#include "printing/json_values.h"

#include "db/value_text.h"
#include "platform/json_nesting.h"

#include <charconv>
#include <cmath>

namespace printing {

std::optional<double> parseDecimal(const QString& text) {
  const QByteArray bytes = text.trimmed().toUtf8();
  const char* begin = bytes.constData();
  const char* end = begin + bytes.size();
  // from_chars accepts a leading minus but no plus, so the plus is stepped over by hand.
  if (begin != end && *begin == '+') ++begin;
  if (begin == end) return std::nullopt;
  // Only digits, one point, a sign and an exponent; from_chars would also take "inf" and "nan".
  for (const char* p = begin; p != end; ++p) {
    const char c = *p;
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return std::nullopt;
    }
  }
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  // The filter above lets texts such as "12.5.1" through; parsing stops at the second point, and
  // the unread rest refuses them. "1e400" fails through the error code, as out of range.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<qint64> parseInteger(const QString& text) {
  // A character outside Latin-1 becomes one that is no digit, so parsing stops there and the text
  // is refused. So is "12.0", at its point, and a number too large for qint64.
  const QByteArray bytes = text.trimmed().toLatin1();
  const char* begin = bytes.constData();
  const char* end = begin + bytes.size();
  if (begin != end && *begin == '+') ++begin;
  if (begin == end) return std::nullopt;
  qint64 value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value, 10);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

QString plainText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string: return QString::fromStdString(value.get<std::string>());
    case Json::value_t::number_integer: return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned: return QString::number(value.get<quint64>());
    case Json::value_t::number_float: return db::textForm(value.get<double>());
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
    case Json::value_t::discarded: return {};
    // Lists and maps land here and are written as compact JSON on one line.
    default: return QString::fromStdString(value.dump());
  }
}

std::optional<Json> lookupInMap(const Json& source, const std::string& key) {
  if (!source.is_object()) return std::nullopt;
  const auto exact = source.find(key);
  if (exact != source.end()) {
    // An exact key with null ends the search: in {"total": null, "Total": 5}, looking for "total"
    // gives none, not 5.
    if (exact->is_null()) return std::nullopt;
    return *exact;
  }
  const QString wanted = QString::fromStdString(key).toLower();
  // The ordered map is walked in insertion order, so among keys that differ only in case the
  // earliest decides, even when its value is null.
  for (auto it = source.begin(); it != source.end(); ++it) {
    if (QString::fromStdString(it.key()).toLower() == wanted) {
      if (it->is_null()) return std::nullopt;
      return *it;
    }
  }
  return std::nullopt;
}

std::optional<Json> lookupValue(const Json& source, const std::string& key) {
  if (source.is_string()) {
    const QString text = QString::fromStdString(source.get<std::string>()).trimmed();
    // Tests the outer brackets first, so ordinary texts are not handed to the parser. A decoded
    // list passes this test but still gives none, because lookupInMap takes maps only.
    const bool looksLikeJson = (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}'))) ||
                               (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')));
    if (!looksLikeJson) return std::nullopt;
    const Json decoded = platform::parseJson(text.toStdString());
    if (decoded.is_discarded()) return std::nullopt;
    return lookupInMap(decoded, key);
  }
  return lookupInMap(source, key);
}

std::optional<Json> lookupEither(const Json& source, const std::string& first, const std::string& second) {
  if (auto value = lookupValue(source, first)) return value;
  return lookupValue(source, second);
}

double numberOf(const std::optional<Json>& value) {
  if (!value) return 0;
  // A boolean is no number to the JSON library, so true gives 0 like a list or a map.
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) return parseDecimal(QString::fromStdString(value->get<std::string>())).value_or(0);
  return 0;
}

QString textOf(const std::optional<Json>& value) { return value ? plainText(*value).trimmed() : QString(); }

QString moneyText(double value) {
  QString text = QString::number(value, 'f', 2);
  // A small negative such as -0.004 rounds to "-0.00"; the sign is dropped there, while -0.01
  // keeps it.
  if (text == QLatin1String("-0.00")) text = QStringLiteral("0.00");
  return text;
}

}  // namespace printing
