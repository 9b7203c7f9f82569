/*
 * Lays a rendered ticket out as plain lines for a fixed number of characters. Each line is split
 * into aligned segments; a single one is aligned on its own, several are composed into columns,
 * and the result loses its layout tokens before it is wrapped. Aligning and composing may return a
 * line that is too long, which wrapText then breaks. Widths count QChars, each taken as one
 * column.
 */
#include "printing/windows_text.h"

#include "printing/ticket_markup.h"

#include <algorithm>

namespace printing {
namespace {

// Only the end is trimmed: blanks at the start place the text in its column, and
// QString::trimmed() would remove them too.
QString trimRight(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  return text.left(end);
}

QString trimLeft(const QString& text) {
  qsizetype start = 0;
  while (start < text.size() && text.at(start).isSpace()) ++start;
  return text.mid(start);
}

// The non-empty parts joined with one blank.
QString joinParts(const QStringList& parts) {
  QStringList present;
  for (const QString& part : parts) {
    if (!part.isEmpty()) present << part;
  }
  return present.join(QLatin1Char(' ')).trimmed();
}

// Two or more segments: the left texts from the first column, the right texts
// ending in the last, the centre texts centred between them. Nothing is cut:
// texts that do not fit their places are written one after the other and the
// line is wrapped afterwards.
QString composeColumns(const std::vector<Segment>& segments, int width) {
  QStringList lefts, centres, rights;
  for (const Segment& segment : segments) {
    if (segment.align == QLatin1Char('R')) rights << segment.text;
    else if (segment.align == QLatin1Char('C')) centres << segment.text;
    else lefts << segment.text;
  }
  const QString left = lefts.join(QLatin1Char(' '));
  const QString centre = centres.join(QLatin1Char(' '));
  const QString right = rights.join(QLatin1Char(' '));

  const qsizetype gap = width - left.size() - right.size();
  // With width 32, a left text of 10 and a right one of 8, the gap is 14: a centre text of 14
  // still fits exactly, one of 15 makes the line a plain joined text.
  if (gap <= 1 || centre.size() > gap) return joinParts({left, centre, right});
  if (centre.isEmpty()) return left + QString(gap, QLatin1Char(' ')) + right;

  qsizetype start = left.size();
  if (centre.size() < gap) {
    // Centred on the whole line, then moved off the side texts. With width 32, left 20, right 4
    // and centre 6, the middle gives 13, which is raised to 21 to leave a blank after the left
    // text. The check above keeps the lower bound from passing the upper one, as std::clamp
    // requires.
    start = std::clamp<qsizetype>((width - centre.size()) / 2, left.size() + 1, width - right.size() - centre.size());
  }
  QString line(width, QLatin1Char(' '));
  line.replace(0, left.size(), left);
  line.replace(start, centre.size(), centre);
  if (!right.isEmpty()) line.replace(width - right.size(), right.size(), right);
  return trimRight(line);
}

}  // namespace

int WindowsText::charWidthForPaper(PaperWidth paper) {
  switch (paper) {
    case PaperWidth::paper58: return 32;
    case PaperWidth::paper72: return 40;
    case PaperWidth::paper80: break;
  }
  // Reached by paper80, and by a value outside the enum.
  return 48;
}

QString WindowsText::alignText(const QString& text, QChar align, int width) {
  if (text.size() > width) return text;
  if (align == QLatin1Char('C')) {
    // A text of 9 on 32 columns is first padded on the left to 20, then on the right to 32: 11
    // blanks before it and 12 after.
    return text.rightJustified((width + text.size()) / 2, QLatin1Char(' ')).leftJustified(width, QLatin1Char(' '));
  }
  if (align == QLatin1Char('R')) return text.rightJustified(width, QLatin1Char(' '));
  return text;
}

QStringList WindowsText::wrapText(const QString& line, int width) {
  if (line.size() <= width) return {line};
  QStringList lines;
  QString rest = line;
  while (rest.size() > width) {
    // The search includes index `width`, since a blank there is trimmed away: "abcde fg" at width
    // 5 gives "abcde" and "fg".
    qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), width);
    // Without a blank, or with one only at index 0, a cut at `width` makes sure that the rest gets
    // shorter and the loop ends.
    if (cut <= 0) cut = width;
    lines << trimRight(rest.left(cut));
    rest = trimLeft(rest.mid(cut));
  }
  if (!rest.isEmpty()) lines << rest;
  return lines;
}

QString WindowsText::fromTicket(const QString& ticket, PaperWidth paper) {
  if (ticket.trimmed().isEmpty()) return {};
  const int width = charWidthForPaper(paper);
  QString out;
  for (QString line : ticket.split(QLatin1Char('\n'))) {
    line.remove(QLatin1Char('\r'));
    const std::vector<Segment> segments = splitLineIntoSegments(line);
    QString composed;
    if (segments.size() == 1) {
      composed = alignText(segments.front().text, segments.front().align, width);
    } else if (segments.size() > 1) {
      composed = composeColumns(segments, width);
    }
    // An empty `composed` still yields one empty line from wrapText, which keeps the ticket's
    // vertical spacing.
    for (const QString& wrapped : wrapText(stripLayoutTokens(composed), width)) out += wrapped + QLatin1Char('\n');
  }
  // Drops the last line break together with blank lines at the end of the ticket.
  return trimRight(out);
}

}  // namespace printing
