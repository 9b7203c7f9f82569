/*
 * Finds alignment tokens and bold tags with small matchers that return the length of a match, or
 * 0, and uses them both to split a line into segments and to clean text. Splitting finds the
 * tokens first and then strips each piece, while dataText repeats the stripping until nothing
 * changes. Blank tickets are replaced by a fixed notice.
 */
#include "printing/ticket_markup.h"

#include <QStringList>

namespace printing {
namespace {

// The markup is matched by hand: tickets are scanned line by line and a
// regular expression per line costs more than the rest of the rendering.

// Length of the alignment token "[ L ]" (blanks optional, L, C or R in either
// case) at `at`, or 0.
qsizetype alignTokenAt(QStringView text, qsizetype at, QChar* align = nullptr) {
  // `at` must be a valid index, as text.at() does not accept one past the end.
  if (text.at(at) != QLatin1Char('[')) return 0;
  qsizetype i = at + 1;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  if (i >= text.size()) return 0;
  const QChar letter = text.at(i).toUpper();
  if (letter != QLatin1Char('L') && letter != QLatin1Char('C') && letter != QLatin1Char('R')) return 0;
  ++i;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  if (i >= text.size() || text.at(i) != QLatin1Char(']')) return 0;
  if (align) *align = letter;
  // For "[ c ]" at 0 the closing bracket is at 4, so the length is 5 and the letter handed out is
  // 'C'.
  return i + 1 - at;
}

// Length of "<b>" or "</b>" (either case) at `at`, or 0.
qsizetype boldTagAt(QStringView text, qsizetype at) {
  if (text.at(at) != QLatin1Char('<')) return 0;
  qsizetype i = at + 1;
  if (i < text.size() && text.at(i) == QLatin1Char('/')) ++i;
  // Two characters must remain, the letter and ">". For "</b>" at 0, i is 2 here and the result is
  // 4.
  if (i + 1 >= text.size() || text.at(i).toLower() != QLatin1Char('b') || text.at(i + 1) != QLatin1Char('>')) return 0;
  return i + 2 - at;
}

bool hasBoldTag(QStringView text) {
  for (qsizetype i = text.indexOf(QLatin1Char('<')); i >= 0; i = text.indexOf(QLatin1Char('<'), i + 1)) {
    if (boldTagAt(text, i)) return true;
  }
  return false;
}

// The text without the pieces that `matchAt` recognises.
template <class Match>
QString removeAll(const QString& text, QChar opener, Match matchAt) {
  qsizetype next = text.indexOf(opener);
  if (next < 0) return text;
  QString out;
  out.reserve(text.size());
  qsizetype copied = 0;
  while (next >= 0) {
    const qsizetype length = matchAt(QStringView(text), next);
    if (length > 0) {
      out += QStringView(text).mid(copied, next - copied);
      copied = next + length;
      // The search goes on behind the removed piece, so a token formed by joining its two sides is
      // not seen in this pass.
      next = text.indexOf(opener, copied);
    } else {
      // `copied` stays put, so an opener that starts no match is kept as ordinary text.
      next = text.indexOf(opener, next + 1);
    }
  }
  out += QStringView(text).mid(copied);
  return out;
}

void addSegment(std::vector<Segment>& segments, QChar align, QStringView piece) {
  if (piece.isEmpty()) return;
  Segment segment;
  segment.align = align;
  // Read before the tags are stripped from the piece, since afterwards nothing would show that it
  // was bold.
  segment.bold = hasBoldTag(piece);
  segment.text = stripLayoutTokens(piece.toString()).trimmed();
  // A piece of nothing but tags or blanks ends up empty here and yields no segment.
  if (!segment.text.isEmpty()) segments.push_back(std::move(segment));
}

}  // namespace

std::vector<Segment> splitLineIntoSegments(const QString& line) {
  std::vector<Segment> segments;
  const QStringView view(line);
  QChar align = QLatin1Char('L');
  qsizetype position = 0;
  for (qsizetype at = line.indexOf(QLatin1Char('[')); at >= 0; at = line.indexOf(QLatin1Char('['), at + 1)) {
    QChar tokenAlign;
    const qsizetype length = alignTokenAt(view, at, &tokenAlign);
    // A bracket that is no token, as in "[5]", stays in the text of the current segment.
    if (length == 0) continue;
    // The text before a token belongs to the previous alignment, so it is added before `align`
    // changes.
    addSegment(segments, align, view.mid(position, at - position));
    align = tokenAlign;
    position = at + length;
    // The loop searches from at + 1, so this makes it resume exactly behind the token; in "[L][R]"
    // the second token at 3 is still found.
    at = position - 1;
  }
  addSegment(segments, align, view.mid(position));
  return segments;
}

QString stripLayoutTokens(const QString& text) {
  const QString withoutTokens =
      removeAll(text, QLatin1Char('['), [](QStringView t, qsizetype at) { return alignTokenAt(t, at); });
  return removeAll(withoutTokens, QLatin1Char('<'), boldTagAt);
}

QString dataText(const QString& text) {
  QString current = text;
  for (;;) {
    QString stripped = stripLayoutTokens(current);
    // Stripping only removes characters, so equal size means nothing was found, and the loop must
    // end because each further round is shorter. "[<b>L]" becomes "[L]" in the first round and ""
    // in the second; the third confirms it.
    if (stripped.size() == current.size()) return stripped;
    current = std::move(stripped);
  }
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
