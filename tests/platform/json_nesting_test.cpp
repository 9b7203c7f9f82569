/*
 * Checks that parseJson accepts texts nested up to kMaxJsonNesting levels and gives back a
 * discarded value for deeper ones, as it does for malformed text. The texts are generated from the
 * limit itself, so the cases move with it.
 */
#include "platform/json_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nested(int levels, const char* open = "[", const char* close = "]", const char* inside = "1") {
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  text += inside;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(JsonNesting, TextsNestedDeeperThanTheLimitAreRefusedLikeTextsThatAreNotJson) {
  using platform::kMaxJsonNesting;
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  // Each repeat of the map and list pair opens two levels, so half the limit in repeats reaches
  // the limit and the list around them goes one past it.
  const Case cases[] = {
      {"scalar", "12", true},
      {"empty list", "[]", true},
      {"lists at the limit", nested(kMaxJsonNesting), true},
      {"lists one past the limit", nested(kMaxJsonNesting + 1), false},
      {"maps and lists one past the limit", "[" + nested(kMaxJsonNesting / 2, "{\"a\":[", "]}", "0") + "]", false},
      {"deep inside a wide value", "[1, {\"a\": 2}, " + nested(kMaxJsonNesting) + "]", false},
      {"fifty thousand levels", nested(50000), false},
      {"not JSON", "[1,", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!platform::parseJson(c.text).is_discarded(), c.accepted);
  }
  const auto atLimit = platform::parseJson(nested(kMaxJsonNesting));
  EXPECT_FALSE(platform::nestedDeeperThan(atLimit));
  EXPECT_TRUE(platform::nestedDeeperThan(atLimit, kMaxJsonNesting - 1));
}

}  // namespace
