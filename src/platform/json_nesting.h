#pragma once

// A bound on how deeply outside JSON may nest arrays and objects. Parsing
// itself never recurses, but copying, comparing, printing and walking a value
// do, once per level: a file or an answer nested tens of thousands of levels
// deep would overflow the stack there. Every JSON text that comes from outside
// the program (store files, back-end answers, texts inside them) is read with
// `parseJson`, which refuses such a text as it refuses one that is not JSON.
#include <nlohmann/json.hpp>

#include <string_view>

namespace platform {

// Far deeper than any real store file or answer, far shallower than a stack.
inline constexpr int kMaxJsonNesting = 256;

// True when `value` holds arrays or objects inside one another more than
// `limit` levels deep ("[]" is one level, "[[1]]" two, a scalar none). Walks
// the value without recursion.
bool nestedDeeperThan(const nlohmann::ordered_json& value, int limit = kMaxJsonNesting);

// Parses `text` as JSON; a discarded value when it is not JSON or when it
// nests deeper than kMaxJsonNesting.
nlohmann::ordered_json parseJson(std::string_view text);

}  // namespace platform
