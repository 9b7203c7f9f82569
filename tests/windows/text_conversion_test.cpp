// UTF-8 and UTF-16 texts of the Windows API, and the program's arguments.
#include "child_process.h"

#include "runner/win32/command_line.h"
#include "runner/win32/text_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runner::win32::InvalidText;
using runner::win32::splitCommandLine;
using runner::win32::utf8ToWide;
using runner::win32::wideToUtf8;

TEST(TextConversion, NonAsciiTextsRoundTrip) {
  const struct {
    const wchar_t* wide;
    const char* utf8;
  } cases[] = {
      {L"", ""},
      {L"caf\u00e9 \u00f1and\u00fa", "caf\xc3\xa9 \xc3\xb1" "and\xc3\xba"},
      {L"\u65e5\u672c \u20ac", "\xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac"},
      {L"\U0001F600", "\xf0\x9f\x98\x80"},  // a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wideToUtf8(c.wide), c.utf8);
    EXPECT_EQ(utf8ToWide(c.utf8), c.wide);
  }
  EXPECT_EQ(wideToUtf8(nullptr), "");
}

TEST(TextConversion, InvalidTextIsRefusedOrReplaced) {
  const wchar_t unpaired[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  EXPECT_EQ(wideToUtf8(unpaired), "");
  EXPECT_EQ(wideToUtf8(unpaired, InvalidText::Replace), "a\xef\xbf\xbd" "b");
  // Malformed UTF-8 (a printer name, a ticket) is converted with replacement characters.
  EXPECT_EQ(utf8ToWide("a\xff" "b"), L"a\ufffd" L"b");
}

TEST(CommandLine, ArgumentsAfterTheProgramNameAsUtf8) {
  EXPECT_EQ(splitCommandLine(L"prog.exe --dev \"two words\" \u00f1and\u00fa \"\""),
            (std::vector<std::string>{"--dev", "two words", "\xc3\xb1" "and\xc3\xba", ""}));
  EXPECT_TRUE(splitCommandLine(L"prog.exe").empty());
  // An argument that cannot be converted keeps its place, empty.
  std::wstring line = L"prog.exe a ";
  line += static_cast<wchar_t>(0xDC00);
  line += L" b";
  EXPECT_EQ(splitCommandLine(line.c_str()), (std::vector<std::string>{"a", "", "b"}));
}

TEST(CommandLine, TheProgramReadsItsOwnWideCommandLine) {
  // The child compares what it reads with the arguments given here.
  EXPECT_EQ(wintest::runSelf(std::wstring(wintest::kArgumentsChild) +
                                 L" --dev \"two words\" \u00f1and\u00fa \u65e5\u672c \"\"",
                             0),
            0);
}

}  // namespace
