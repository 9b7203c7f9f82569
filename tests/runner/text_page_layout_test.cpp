// Laying out a text job: the ticket's columns fit the printer's page.
#include "runner/printers/text_page_layout.h"

#include <gtest/gtest.h>

namespace {

using runner::printers::fittedFontHeight;
using runner::printers::PageMetrics;
using runner::printers::TextArea;
using runner::printers::textArea;
using runner::printers::textColumns;

// A monospaced font whose characters advance 0.55 of their height (Consolas).
int advanceOf(int height) { return height * 55 / 100; }

// The font height the fitting settles on, from 10 points down.
int settledHeight(const PageMetrics& page, int columns) {
  int height = 10 * page.dpiY / 72;
  for (int tries = 0; tries < 16; ++tries) {
    const int next = fittedFontHeight(height, advanceOf(height), columns, textArea(page).width());
    if (next == height) break;
    height = next;
  }
  return height;
}

TEST(TextPageLayout, TicketColumnsFitEveryPaperInsideThePrintableArea) {
  struct Case {
    const char* what;
    PageMetrics page;
    int columns;
    TextArea area;
    bool tenPoints;  // the page is wide enough for the full-size font
  };
  const Case cases[] = {
      // 80 mm roll at 203 dpi: 72 mm printable, 4 mm unprintable each side;
      // the printer's own border is margin enough.
      {"80 mm receipt", {203, 203, 576, 3000, 640, 3000, 32, 0}, 48, {0, 40, 576, 2960}, false},
      {"58 mm receipt", {203, 203, 384, 3000, 464, 3000, 40, 0}, 32, {0, 40, 384, 2960}, false},
      {"72 mm receipt, no border", {180, 180, 510, 2000, 0, 0, 0, 0}, 40, {25, 36, 485, 1964}, false},
      // A4 at 600 dpi with a 100-pixel border: a fifth of an inch in all.
      {"A4 laser", {600, 600, 4760, 6816, 4960, 7016, 100, 100}, 48, {20, 20, 4740, 6796}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextArea area = textArea(c.page);
    EXPECT_EQ(area, c.area);
    EXPECT_GE(area.left, 0);
    EXPECT_LE(area.right, c.page.printableWidth);
    const int height = settledHeight(c.page, c.columns);
    EXPECT_LE(c.columns * advanceOf(height), area.width()) << "height " << height;
    EXPECT_EQ(height == 10 * c.page.dpiY / 72, c.tenPoints) << "height " << height;
    EXPECT_GT(height, 0);
  }
}

TEST(TextPageLayout, ColumnsAreTheLongestLineWithTabsAndAtLeastTheNarrowestTicket) {
  EXPECT_EQ(textColumns({L"short"}), 32);
  EXPECT_EQ(textColumns({}), 32);
  EXPECT_EQ(textColumns({L"a", std::wstring(48, L'-'), L"b"}), 48);
  EXPECT_EQ(textColumns({std::wstring(30, L'x') + L"\tend"}), 35);  // the tab runs to column 32
}

TEST(TextPageLayout, FittingAlwaysShrinksUntilItFits) {
  EXPECT_EQ(fittedFontHeight(28, 15, 48, 720), 28);
  EXPECT_EQ(fittedFontHeight(28, 15, 48, 576), 22);
  EXPECT_EQ(fittedFontHeight(28, 12, 48, 575), 27);  // rounding: at least one pixel smaller
  EXPECT_EQ(fittedFontHeight(5, 3, 48, 0), 1);
}

}  // namespace
