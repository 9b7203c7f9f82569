#pragma once

// The layout of a text job on a printer's page: where the text goes and how
// large its monospaced font may be, so that a ticket's columns fit a receipt
// printer's narrow paper as well as an office printer's sheet. Free of any
// print system; the Windows backend feeds it what GDI reports.
#include <string>
#include <vector>

namespace runner::printers {

// What a printer reports of its page, in device pixels. The origin of drawing
// is the printable area's top-left corner.
struct PageMetrics {
  int dpiX = 0;
  int dpiY = 0;
  int printableWidth = 0;   // HORZRES
  int printableHeight = 0;  // VERTRES
  int paperWidth = 0;       // PHYSICALWIDTH; 0 when unknown (the printable area is the paper)
  int paperHeight = 0;      // PHYSICALHEIGHT
  int offsetX = 0;          // PHYSICALOFFSETX: the unprintable border on the left
  int offsetY = 0;          // PHYSICALOFFSETY: the unprintable border on top
};

// A rectangle in device pixels of the printable area (right and bottom excluded).
struct TextArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const TextArea&) const = default;
};

// The largest font of a text job, in points.
inline constexpr int kTextJobMaxPoints = 10;
// The narrowest ticket has 32 columns: no text is laid out for fewer.
inline constexpr int kTextJobMinColumns = 32;

// The text's rectangle: a margin of a fifth of an inch from each edge of the
// paper (at most a twentieth of the paper's size), of which the printer's own
// unprintable border already counts; always inside the printable area.
TextArea textArea(const PageMetrics& page);

// The columns a text needs: its longest line, tabs taken to the next multiple
// of 8, and at least kTextJobMinColumns.
int textColumns(const std::vector<std::wstring>& lines);

// The next font height to try when characters of `height` pixels advance
// `advance` pixels each: `height` itself when `columns` of them fit `width`,
// else a smaller one in proportion (always smaller, never below 1).
int fittedFontHeight(int height, int advance, int columns, int width);

}  // namespace runner::printers
