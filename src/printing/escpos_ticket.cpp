#include "printing/escpos_ticket.h"

#include "printing/escpos_generator.h"
#include "printing/ticket_markup.h"

#include <vector>

namespace printing {
namespace {

PosAlign posAlign(QChar align) {
  if (align == QLatin1Char('R')) return PosAlign::right;
  if (align == QLatin1Char('C')) return PosAlign::center;
  return PosAlign::left;
}

// A row takes at most one column per grid unit: the segments past the last
// unit join the last column (their texts in order, one blank apart), which is
// bold when any of them is and takes the alignment of the line's last segment.
std::vector<Segment> fitToGrid(const std::vector<Segment>& segments) {
  const std::size_t units = EscPosGenerator::kGridUnits;
  if (segments.size() <= units) return segments;
  std::vector<Segment> fitting(segments.begin(), segments.begin() + (units - 1));
  Segment last = segments[units - 1];
  for (std::size_t i = units; i < segments.size(); ++i) {
    last.text += QLatin1Char(' ') + segments[i].text;
    last.bold = last.bold || segments[i].bold;
    last.align = segments[i].align;
  }
  fitting.push_back(std::move(last));
  return fitting;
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
      const std::vector<Segment> fitting = fitToGrid(segments);
      const int count = int(fitting.size());
      const int width = EscPosGenerator::kGridUnits / count;
      std::vector<PosColumn> columns;
      for (int i = 0; i < count; ++i) {
        const Segment& segment = fitting[size_t(i)];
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
