// The secret store's protection for the current user.
#include "platform/win32/dpapi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::win32::dpapiProtect;
using platform::win32::dpapiUnprotect;

TEST(Dpapi, ProtectedValuesRoundTripWithoutClearText) {
  // The literal is split before the last "a" because the hex escape would take that letter as
  // another digit; the length 3 keeps the NUL inside the value.
  for (const std::string& clear : {std::string("token-123"), std::string("contrase\xc3\xb1" "a"), std::string(4096, 'k'),
                                  std::string("a\0b", 3)}) {
    const auto sealed = dpapiProtect(clear);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->find(clear), std::string::npos);
    EXPECT_EQ(dpapiUnprotect(*sealed), clear);
  }
}

TEST(Dpapi, AValueThatCannotBeUnprotectedReadsAsAbsent) {
  const auto sealed = dpapiProtect("token-123");
  ASSERT_TRUE(sealed);
  std::string damaged = *sealed;
  // XOR with a nonzero value changes the byte whatever it held: 0x00 becomes 0x5A.
  damaged.back() = static_cast<char>(damaged.back() ^ 0x5A);  // the blob's signature
  for (const std::string& value : {damaged, sealed->substr(0, sealed->size() / 2), std::string("not a blob"),
                                   std::string()}) {
    // The size tells which value failed, such as 10 for the plain text and 0 for the empty one.
    EXPECT_FALSE(dpapiUnprotect(value)) << value.size();
  }
}

}  // namespace
