#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace backend {

using Json = nlohmann::ordered_json;

// The text form of an answer value used in messages and log lines: a map
// reads "{key: value, ...}", a list "[a, b]", a text as itself, null as
// "null", a whole number without decimals and a real with at least one.
QString jsonText(const Json& value);

// Parses `text` as JSON; a discarded value when it is not JSON or nests
// deeper than platform::kMaxJsonNesting (a malformed answer).
Json parseJson(const QByteArray& text);

QString toQString(const std::string& text);

}  // namespace backend
