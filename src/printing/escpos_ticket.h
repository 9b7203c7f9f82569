#pragma once

#include "printing/paper_width.h"

#include <QByteArray>
#include <QString>

namespace printing {

// The ESC/POS bytes of a rendered ticket: a blank line is a line feed, a line
// of one segment a text line with its bold and alignment, a line of several
// segments one row of columns sharing the twelve grid units (the last column
// takes what the division leaves; segments past the twelfth join it). Ends
// with a feed of two lines and a full cut.
class EscPosTicket {
 public:
  static QByteArray fromTicket(const QString& ticket, PaperWidth paper);
};

}  // namespace printing
