#include "printing/escpos_ticket.h"

#include "printing/escpos_generator.h"
#include "printing/ticket_markup.h"

#include <stdexcept>

namespace printing {
namespace {

PosAlign posAlign(QChar align) {
  if (align == QLatin1Char('R')) return PosAlign::right;
  if (align == QLatin1Char('C')) return PosAlign::center;
  return PosAlign::left;
}

}  // namespace

QByteArray EscPosTicket::fromTicket(const QString& ticket, PaperWidth paper) {
  EscPosGenerator generator(paper);
  for (const QString& line : ticket.split(QLatin1Char('\n'))) {
    if (line.trimmed().isEmpty()) {
      generator.emptyLine();
      continue;
    }
    const std::vector<Segment> segments = splitLineIntoSegments(line);
    if (segments.empty()) {
      generator.emptyLine();
    } else if (segments.size() == 1) {
      const Segment& segment = segments.front();
      generator.text(stripLayoutTokens(segment.text), segment.bold, posAlign(segment.align));
    } else {
      const int count = int(segments.size());
      const int width = EscPosGenerator::kGridUnits / count;
      if (width < 1) {
        throw std::invalid_argument(QStringLiteral("una línea del ticket tiene %1 columnas; el máximo es %2")
                                        .arg(count)
                                        .arg(EscPosGenerator::kGridUnits)
                                        .toStdString());
      }
      std::vector<PosColumn> columns;
      for (int i = 0; i < count; ++i) {
        const Segment& segment = segments[size_t(i)];
        const int units = i + 1 < count ? width : EscPosGenerator::kGridUnits - width * (count - 1);
        columns.push_back({segment.text, units, segment.bold, posAlign(segment.align)});
      }
      generator.row(columns);
    }
  }
  generator.feed(2);
  generator.cut();
  return generator.bytes();
}

}  // namespace printing
