#include "printing/ticket_markup.h"

#include <QRegularExpression>
#include <QStringList>

namespace printing {
namespace {

const QRegularExpression& alignTokenPattern() {
  static const QRegularExpression pattern(QStringLiteral("\\[\\s*[LCRlcr]\\s*\\]"));
  return pattern;
}

const QRegularExpression& boldTagPattern() {
  static const QRegularExpression pattern(QStringLiteral("</?b>"), QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

void addSegment(std::vector<Segment>& segments, QChar align, const QString& piece) {
  if (piece.isEmpty()) return;
  Segment segment;
  segment.align = align;
  segment.bold = boldTagPattern().match(piece).hasMatch();
  segment.text = stripLayoutTokens(piece).trimmed();
  if (!segment.text.isEmpty()) segments.push_back(std::move(segment));
}

}  // namespace

std::vector<Segment> splitLineIntoSegments(const QString& line) {
  std::vector<Segment> segments;
  QChar align = QLatin1Char('L');
  qsizetype position = 0;
  auto tokens = alignTokenPattern().globalMatch(line);
  while (tokens.hasNext()) {
    const QRegularExpressionMatch token = tokens.next();
    addSegment(segments, align, line.mid(position, token.capturedStart() - position));
    for (const QChar c : token.captured()) {
      if (c.isLetter()) align = c.toUpper();
    }
    position = token.capturedEnd();
  }
  addSegment(segments, align, line.mid(position));
  return segments;
}

QString stripLayoutTokens(const QString& text) {
  QString stripped = text;
  stripped.remove(alignTokenPattern());
  stripped.remove(boldTagPattern());
  return stripped;
}

QString ensurePrintableContent(const QString& text, const QDateTime& now) {
  if (!text.trimmed().isEmpty()) return text;
  return QStringList{
      QStringLiteral("[C]<b>Vextora Ticket POS</b>"),
      QStringLiteral("[L]"),
      QStringLiteral("[L]<b>Documento sin contenido</b>"),
      QStringLiteral("[L]No se pudo generar el contenido del ticket."),
      QStringLiteral("[L]Fecha: ") + now.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
      QStringLiteral("[L]"),
      QStringLiteral("[L]<b>Gracias por su preferencia</b>"),
  }.join(QLatin1Char('\n'));
}

}  // namespace printing
