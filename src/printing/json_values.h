#pragma once

// Reading the loosely typed values of tickets: header, line and payment maps,
// table rows in their JSON form and the close report of the back end.
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace printing {

using Json = nlohmann::ordered_json;

// A decimal number ("12", "-3.5", " 2.50 ", "1e3"); none for anything else,
// including texts with grouping commas and non-finite values.
std::optional<double> parseDecimal(const QString& text);
// A decimal integer with an optional sign, blanks around it allowed.
std::optional<qint64> parseInteger(const QString& text);

// The value's ordinary text: a text unchanged, an integer in decimal, a real as
// the shortest decimal that reads back the same ("3.0", "0.5"), true/false,
// the empty text for null, JSON text for lists and maps.
QString plainText(const Json& value);

// The value under `key`: the exact key when the map has it (a null value
// counts as none), else the first key equal to it ignoring case. A text that
// holds a JSON map or list is decoded first; anything else gives none.
std::optional<Json> lookupValue(const Json& source, const std::string& key);
// The same for maps only (lines and payments): no decoding of texts.
std::optional<Json> lookupInMap(const Json& source, const std::string& key);
// `first`, else `second` when the first gives none.
std::optional<Json> lookupEither(const Json& source, const std::string& first, const std::string& second);

// A value as a number: none and non-numbers give 0, a text is parsed.
double numberOf(const std::optional<Json>& value);
// The plain text of a value, trimmed; empty for none.
QString textOf(const std::optional<Json>& value);
// Fixed-point with two decimals, no grouping, no sign for zero.
QString moneyText(double value);

}  // namespace printing
