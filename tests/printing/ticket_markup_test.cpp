// The ticket line markup and the fixed-width Windows text.
#include "printing/ticket_markup.h"
#include "printing/windows_text.h"

#include <gtest/gtest.h>

using namespace printing;

namespace {

// Builds an expected segment. The alignment is given in upper case, since the splitter reports it
// so for tokens such as "[r]" and "[ c ]" too.
Segment seg(char align, const char* text, bool bold = false) {
  return Segment{QLatin1Char(align), QString::fromUtf8(text), bold};
}

// Text before the first token belongs to a left segment, outer blanks are trimmed, and a segment
// left without text is dropped. Bold holds for a whole segment: "mid<B>x</B>" becomes "midx" in
// bold. An unknown token such as "[X]" stays in the text.
TEST(TicketMarkup, SplitsLinesIntoSegments) {
  const struct {
    const char* line;
    std::vector<Segment> segments;
  } cases[] = {
      {"[C]  <b>TOTAL</b> [R]#total", {seg('C', "TOTAL", true), seg('R', "#total")}},
      {"plain text", {seg('L', "plain text")}},
      {"   ", {}},
      {"[L]", {}},
      {"lead[ c ]mid<B>x</B>[r]end", {seg('L', "lead"), seg('C', "midx", true), seg('R', "end")}},
      {"[L]a[X]b", {seg('L', "a[X]b")}},
      {"[R]<b></b>[L]x", {seg('L', "x")}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitLineIntoSegments(QString::fromUtf8(c.line)), c.segments) << c.line;
  // Tags match in either case, and nothing is put in place of a removed token, so "Hola" and "x"
  // join up.
  EXPECT_EQ(stripLayoutTokens("[C]<b>Hola</B>[ r ]x"), "Holax");
}

TEST(TicketMarkup, BlankTicketBecomesTheEmptyTicket) {
  // A day, month, hour and minute below ten pin the leading zeros in "09/03/2025 08:05".
  const QDateTime at(QDate(2025, 3, 9), QTime(8, 5));
  EXPECT_EQ(ensurePrintableContent(" \n\t\n", at),
            "[C]<b>Vextora Ticket POS</b>\n[L]\n[L]<b>Documento sin contenido</b>\n"
            "[L]No se pudo generar el contenido del ticket.\n[L]Fecha: 09/03/2025 08:05\n[L]\n"
            "[L]<b>Gracias por su preferencia</b>");
  // Content with some text comes back unchanged, without the date or the closing lines.
  EXPECT_EQ(ensurePrintableContent("[L]x", at), "[L]x");
}

TEST(WindowsText, LaysOutLines) {
  // Blanks are given by count so the widths can be added up: 5 + 21 + 6 = 32 columns on 58 mm
  // paper, 20 + 7 + 21 = 48 on 80 mm. When the spare blanks are odd in number, the centre text
  // gets the extra one on its right: 41 splits into 20 and 21.
  const auto blanks = [](int n) { return QString(n, QLatin1Char(' ')); };
  const struct {
    const char* ticket;
    PaperWidth paper;
    QString text;
  } cases[] = {
      {"[L]Total[R]$10.00", PaperWidth::paper58, "Total" + blanks(21) + "$10.00"},
      {"[C]GRACIAS\n[L]x", PaperWidth::paper80, blanks(20) + "GRACIAS" + blanks(21) + "\nx"},
      {"[L]abc[C]MID[R]xyz", PaperWidth::paper58, "abc" + blanks(11) + "MID" + blanks(12) + "xyz"},
      // Bold never shows; several texts of one side are joined with a blank.
      {"[L]<b>a</b>[L]b[R]c", PaperWidth::paper58, "a b" + blanks(28) + "c"},
      // A blank ticket, and blank lines inside one.
      {"  \n ", PaperWidth::paper80, ""},
      {"[L]a\n\n[R]b\n\n", PaperWidth::paper80, "a\n\n" + blanks(47) + "b"},
      // A centre as long as the gap starts right after the left text.
      {"[L]abcdefghij[C]0123456789012[R]klmnopqrs", PaperWidth::paper58, "abcdefghij0123456789012klmnopqrs"},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsText::fromTicket(QString::fromUtf8(c.ticket), c.paper), c.text) << c.ticket;
}

// Texts that do not fit are written one after the other and wrapped: none is cut away.
TEST(WindowsText, KeepsEveryTextThatDoesNotFit) {
  const QString longLeft = QStringLiteral("Producto de nombre muy largo que no cabe en la linea");
  const QString out = WindowsText::fromTicket(QStringLiteral("[L]") + longLeft + QStringLiteral("[R]$3.00"),
                                              PaperWidth::paper58);
  // The first line is exactly 32 characters long. The price follows the name after one blank and
  // is no longer set against the right edge.
  EXPECT_EQ(out, "Producto de nombre muy largo que\nno cabe en la linea $3.00");

  // A centre longer than the gap, and a centre with no room at all.
  EXPECT_EQ(WindowsText::fromTicket("[L]abcdefghij[C]0123456789012345[R]klmnopqrs", PaperWidth::paper58),
            "abcdefghij 0123456789012345\nklmnopqrs");
  // Left and right take 16 + 16 = 32 columns, so the gap is 0. Joined with blanks, the third text
  // would end at column 37 and wraps.
  EXPECT_EQ(WindowsText::fromTicket("[L]0123456789012345[C]MID[R]0123456789012345", PaperWidth::paper58),
            "0123456789012345 MID\n0123456789012345");
}

TEST(WindowsText, AlignAndWrap) {
  EXPECT_EQ(WindowsText::alignText("ab", QLatin1Char('C'), 6), "  ab  ");
  EXPECT_EQ(WindowsText::alignText("ab", QLatin1Char('R'), 6), "    ab");
  // Text wider than the field comes back whole, without padding or a cut.
  EXPECT_EQ(WindowsText::alignText("abcdefg", QLatin1Char('R'), 6), "abcdefg");
  EXPECT_EQ(WindowsText::charWidthForPaper(PaperWidth::paper72), 40);

  const QString sixty(60, QLatin1Char('x'));
  // Without a blank to break at, the text is cut at the width: 48 and 12.
  EXPECT_EQ(WindowsText::wrapText(sixty, 48), (QStringList{QString(48, 'x'), QString(12, 'x')}));
  const QString spaced = QString(40, QLatin1Char('a')) + QLatin1Char(' ') + QString(19, QLatin1Char('b'));
  // The break falls on the blank, which is dropped from both lines.
  EXPECT_EQ(WindowsText::wrapText(spaced, 48), (QStringList{QString(40, 'a'), QString(19, 'b')}));
  // The one blank is at the very start, where a break would leave an empty line, so the text is
  // cut at 48 and the blank is kept.
  EXPECT_EQ(WindowsText::wrapText(" " + QString(50, 'c'), 48), (QStringList{" " + QString(47, 'c'), "ccc"}));
}

}  // namespace
