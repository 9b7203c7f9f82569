/*
 * Parses JSON text and discards a result nested too deeply, measuring the depth with a stack on
 * the heap.
 */
#include "json_nesting.h"

#include <utility>
#include <vector>

namespace platform {

bool nestedDeeperThan(const nlohmann::ordered_json& value, int limit) {
  std::vector<std::pair<const nlohmann::ordered_json*, int>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [node, outer] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    const int level = outer + 1;
    // With limit 1, "[[1]]" fails here: the outer array is level 1, the inner one level 2.
    if (level > limit) return true;
    for (const auto& child : *node) {
      if (child.is_structured()) pending.emplace_back(&child, level);
    }
  }
  return false;
}

nlohmann::ordered_json parseJson(std::string_view text) {
  // The last argument turns exceptions off, so malformed text gives a discarded value.
  auto parsed = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (!parsed.is_discarded() && nestedDeeperThan(parsed)) return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  return parsed;
}

}  // namespace platform
