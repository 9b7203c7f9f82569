/*
 * Works out the text rectangle of a printed page, the column width of the widest line, and a font
 * height reduced in proportion when a number of columns would not fit a width.
 */
#include "runner/printers/text_page_layout.h"

#include <algorithm>

namespace runner::printers {

namespace {

// The margin on one side: what is wanted from the paper's edge, less what the
// printer cannot print there anyway.
int margin(int dpi, int paper, int unprintable) {
  // At 200 dpi on paper 600 wide this is min(40, 30) = 30; an unprintable 12 then leaves 18.
  const int wanted = std::min(dpi / 5, paper / 20);
  return std::max(0, wanted - std::max(0, unprintable));
}

}  // namespace

TextArea textArea(const PageMetrics& page) {
  const int width = std::max(0, page.printableWidth);
  const int height = std::max(0, page.printableHeight);
  const int paperWidth = page.paperWidth > 0 ? page.paperWidth : width + std::max(0, page.offsetX);
  const int paperHeight = page.paperHeight > 0 ? page.paperHeight : height + std::max(0, page.offsetY);
  const int rightBorder = paperWidth - width - page.offsetX;
  const int bottomBorder = paperHeight - height - page.offsetY;

  TextArea area;
  // Edges count from the printable area's corner. Capping each margin at a quarter leaves at least
  // half the width for text.
  area.left = std::min(margin(page.dpiX, paperWidth, page.offsetX), width / 4);
  area.right = width - std::min(margin(page.dpiX, paperWidth, rightBorder), width / 4);
  area.top = std::min(margin(page.dpiY, paperHeight, page.offsetY), height / 4);
  area.bottom = height - std::min(margin(page.dpiY, paperHeight, bottomBorder), height / 4);
  return area;
}

int textColumns(const std::vector<std::wstring>& lines) {
  int widest = 0;
  for (const std::wstring& line : lines) {
    int column = 0;
    // A tab goes to the next multiple of 8: from 3 to 8, from 8 to 16.
    for (const wchar_t c : line) column = c == L'\t' ? (column / 8 + 1) * 8 : column + 1;
    widest = std::max(widest, column);
  }
  return std::max(widest, kTextJobMinColumns);
}

int fittedFontHeight(int height, int advance, int columns, int width) {
  const long long needed = static_cast<long long>(std::max(1, advance)) * std::max(1, columns);
  if (needed <= width) return height;
  // Height 30, advance 15 and 48 columns need 720; a width of 576 gives 30 * 576 / 720 = 24.
  const long long scaled = static_cast<long long>(height) * std::max(0, width) / needed;
  return static_cast<int>(std::max<long long>(1, std::min<long long>(height - 1, scaled)));
}

}  // namespace runner::printers
