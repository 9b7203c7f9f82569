#pragma once

// The fixed-width plain text of a ticket for Windows printers, which the
// desktop program prints in a monospaced font: one line of the ticket gives
// one or more lines of at most the paper's characters per line.
#include "printing/paper_width.h"

#include <QString>
#include <QStringList>

namespace printing {

class WindowsText {
 public:
  // The text of a rendered ticket; empty for a blank ticket. Bold is not shown.
  static QString fromTicket(const QString& ticket, PaperWidth paper);

  // Characters per line: 32 (58 mm), 40 (72 mm), 48 (80 mm).
  static int charWidthForPaper(PaperWidth paper);
  // One segment on a line of `width`: 'C' centred (with trailing blanks),
  // 'R' flush right, otherwise as it is; a longer text is returned unchanged.
  static QString alignText(const QString& text, QChar align, int width);
  // Wraps at the last blank at or before column `width`, else cuts at `width`.
  static QStringList wrapText(const QString& line, int width);
};

}  // namespace printing
