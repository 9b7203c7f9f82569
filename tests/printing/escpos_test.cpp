// ESC/POS bytes of tickets.
#include "printing/escpos_generator.h"
#include "printing/escpos_ticket.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>

using namespace printing;

namespace {

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(char(v));
  return out;
}

const QByteArray kStart = bytes({0x1B, 0x40, 0x1B, 0x74, 16});
const QByteArray kEnd = bytes({0x1B, 0x64, 2, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x1D, 0x56, '0'});

QByteArray at(int dots) { return bytes({0x1B, 0x24, dots & 0xFF, dots >> 8}); }

TEST(EscPosTicket, LinesRowsFeedAndCut) {
  const QByteArray expected = kStart
      // [C]<b>Hola</b>: centred, bold, from the margin.
      + bytes({0x1B, 0x61, 1, 0x1B, 0x45, 1}) + at(0) + "Hola\n"
      // A blank line.
      + "\n"
      // [L]Total[R]$3.00: a row of 6 + 6 units; left again, bold off; "$3.00" ends at dot 384.
      + bytes({0x1B, 0x61, 0, 0x1B, 0x45, 0}) + at(0) + "Total" + at(384 - 5 * 12) + "$3.00\n"
      // [L]Otra: nothing changes, nothing is sent but the position.
      + at(0) + "Otra\n" + kEnd;
  EXPECT_EQ(EscPosTicket::fromTicket("[C]<b>Hola</b>\n  \n[L]Total[R]$3.00\n[L]Otra", PaperWidth::paper58), expected);
}

TEST(EscPosTicket, ColumnsOnTheGridWrapWithinTheirColumn) {
  // 80 mm: 576 dots, three columns of 4 units (192 dots, 16 characters each).
  const QByteArray expected = kStart + at(0) + "abcdefghijklmnop" + at(192 + (192 - 12) / 2) + "x" +
                              bytes({0x1B, 0x45, 1}) + at(576 - 12) + "y" + "\n" + bytes({0x1B, 0x45, 0}) + at(0) +
                              "qrs" + "\n" + kEnd;
  EXPECT_EQ(EscPosTicket::fromTicket("[L]abcdefghijklmnopqrs[C]x[R]<b>y</b>", PaperWidth::paper80), expected);

  // Five segments: 2, 2, 2, 2 and 4 units on 72 mm (512 dots).
  const QByteArray five = EscPosTicket::fromTicket("a[L]b[L]c[L]d[L]e", PaperWidth::paper72);
  const int unit2 = 512 * 2 / 12;
  EXPECT_TRUE(five.contains(at(512 * 8 / 12) + "e")) << five.toHex(' ').toStdString();
  EXPECT_TRUE(five.contains(at(unit2) + "b"));

}

TEST(EscPosTicket, SegmentsPastTheTwelfthJoinTheLastColumn) {
  // Fourteen segments: eleven one-unit columns, and the last holds the rest
  // in order, bold when any of them is, aligned as the line's last segment.
  const QString eleven = "[L]a[L]b[L]c[L]d[L]e[L]f[L]g[L]h[L]i[L]j[L]k";
  for (const PaperWidth paper : {PaperWidth::paper58, PaperWidth::paper80}) {
    EXPECT_EQ(EscPosTicket::fromTicket(eleven + "[L]l[L]<b>m</b>[R]n", paper),
              EscPosTicket::fromTicket(eleven + "[R]<b>l m n</b>", paper));
  }
}

TEST(EscPosTicket, BlankTicketStillFeedsAndCuts) {
  EXPECT_EQ(EscPosTicket::fromTicket(" \n", PaperWidth::paper80), kStart + "\n\n" + kEnd);
}

TEST(EscPosGenerator, Latin1Text) {
  // Typographic marks become plain ones; control bytes cannot reach the
  // printer as commands; what Latin-1 lacks prints as "?" instead of failing
  // the whole ticket.
  EXPECT_EQ(EscPosGenerator::toLatin1Text(QStringLiteral("Café ’a´ «b» “c” • 5–6 € \x1B@ 😀")),
            QStringLiteral("Café 'a' «b\" \"c\" . 5-6 ?  @ ?"));
  EscPosGenerator generator(PaperWidth::paper80);
  generator.text(QStringLiteral("Año ñ"));
  EXPECT_TRUE(generator.bytes().endsWith(QByteArray("A\xF1o \xF1\n")));

  EXPECT_THROW(generator.row({{"a", 6}, {"b", 5}}), std::invalid_argument);
  EXPECT_THROW(generator.row({{"a", 12}, {"b", 0}}), std::invalid_argument);
}

}  // namespace
