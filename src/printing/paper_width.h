#pragma once

#include <QString>

namespace printing {

// The paper size of a receipt printer.
enum class PaperWidth { paper58, paper72, paper80 };

// "PaperWidth.paper58", ... (the value's text form).
QString paperWidthName(PaperWidth paper);

// Lower-cased text containing "58" gives 58 mm, else "72" gives 72 mm, else 80 mm.
PaperWidth parsePaper(const QString& text);

}  // namespace printing
