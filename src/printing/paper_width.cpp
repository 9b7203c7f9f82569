#include "printing/paper_width.h"

namespace printing {

QString paperWidthName(PaperWidth paper) {
  switch (paper) {
    case PaperWidth::paper58: return QStringLiteral("PaperWidth.paper58");
    case PaperWidth::paper72: return QStringLiteral("PaperWidth.paper72");
    case PaperWidth::paper80: break;
  }
  return QStringLiteral("PaperWidth.paper80");
}

PaperWidth parsePaper(const QString& text) {
  const QString lower = text.toLower();
  if (lower.contains(QLatin1String("58"))) return PaperWidth::paper58;
  if (lower.contains(QLatin1String("72"))) return PaperWidth::paper72;
  return PaperWidth::paper80;
}

}  // namespace printing
