#pragma once

// An ESC/POS command generator for receipt printers: text lines with bold and
// alignment, rows of columns on a twelve-unit grid, feeds and the paper cut.
// Text goes out in Latin-1; the printer is switched to the matching code table.
#include "printing/paper_width.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace printing {

enum class PosAlign { left, center, right };

struct PosColumn {
  QString text;
  int width = 1;  // grid units; the columns of a row add up to 12
  bool bold = false;
  PosAlign align = PosAlign::left;
};

// What the generator assumes of a printer.
struct CapabilityProfile {
  int codeTable = 16;  // ESC t 16: Windows-1252, whose printable range holds Latin-1
  int charDots = 12;   // font A is 12 dots wide

  // Epson-compatible 58, 72 and 80 mm printers.
  static CapabilityProfile defaultProfile() { return {}; }
};

class EscPosGenerator {
 public:
  static constexpr int kGridUnits = 12;

  explicit EscPosGenerator(PaperWidth paper, CapabilityProfile profile = CapabilityProfile::defaultProfile());

  // One line of text from the left margin; the printer wraps a longer one.
  void text(const QString& text, bool bold = false, PosAlign align = PosAlign::left);
  // A line feed.
  void emptyLine();
  // One row of columns; a text longer than its column goes on within the
  // column on the following lines. Throws std::invalid_argument when a width
  // is below 1 or the widths do not add up to 12.
  void row(const std::vector<PosColumn>& columns);
  void feed(int lines);
  // Five line feeds to clear the cutter, then a full cut.
  void cut();

  const QByteArray& bytes() const { return _bytes; }
  // Printable width: 384, 512 or 576 dots for 58, 72 or 80 mm.
  int dotsPerLine() const { return _dotsPerLine; }

  // `text` with one Latin-1 character per character: typographic quotes and
  // dashes become their plain forms, "•" a full stop, control characters a
  // blank and anything else outside Latin-1 a question mark.
  static QString toLatin1Text(const QString& text);

 private:
  void setAlign(PosAlign align);
  void setBold(bool bold);
  void moveTo(int dots);

  CapabilityProfile _profile;
  int _dotsPerLine;
  QByteArray _bytes;
  PosAlign _align = PosAlign::left;
  bool _bold = false;
};

}  // namespace printing
