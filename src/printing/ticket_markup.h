#pragma once

// The line markup of tickets. An alignment token "[L]", "[C]" or "[R]" (either
// case, blanks allowed inside the brackets) starts a segment aligned left,
// centred or right; text before the first token is aligned left. A segment
// holding "<b>" or "</b>" (any case) is bold as a whole.
#include <QDateTime>
#include <QString>

#include <vector>

namespace printing {

struct Segment {
  QChar align = QLatin1Char('L');  // 'L', 'C' or 'R'
  QString text;                    // without tokens and tags, trimmed, never empty
  bool bold = false;

  bool operator==(const Segment&) const = default;
};

// The segments of one line; none for a blank line.
std::vector<Segment> splitLineIntoSegments(const QString& line);

// The text without alignment tokens and bold tags.
QString stripLayoutTokens(const QString& text);

// Text from the data (a name, an address, a note) as it goes into a ticket:
// alignment tokens and bold tags in it are taken out, also those that taking
// one out would form, so that the data never acts as markup.
QString dataText(const QString& text);

// The text itself, or the seven-line empty ticket (dated `now`) when it is blank.
QString ensurePrintableContent(const QString& text, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace printing
