#pragma once

// Bringing back-end answers into fixed shapes, and failures into ApiException
// or NetworkException. Shaping never fails: odd shapes give an empty map or list.
#include "api_exception.h"
#include "http_types.h"

#include <variant>

namespace backend::shapes {

// A text is JSON-decoded; a text that is not JSON, and any other value, is kept.
Json tryParseJsonIfString(const Json& value);
// A map; the first item of a list when that is a map; else an empty map.
Json parseResponseToMap(const std::optional<Json>& body);
// Form A: a list; a map's "registros" or "data" list, or the map alone; items
// that are not maps become empty maps.
Json listFormA(const std::optional<Json>& body);
// Form B: a list or a map's "registros" list; items that are not maps are dropped.
Json listFormB(const std::optional<Json>& body);
// Form C: a map's "cias" list as delivered (no decoding of text); non-map items dropped.
Json listFormC(const std::optional<Json>& body);

using TransportError = std::variant<ApiException, NetworkException>;
// The failure that a failed request becomes for the caller.
TransportError handleTransportError(const HttpFailure& failure);
QString transportErrorText(const TransportError& error);
[[noreturn]] void raise(const TransportError& error);

}  // namespace backend::shapes
