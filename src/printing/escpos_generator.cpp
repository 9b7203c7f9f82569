/*
 * Builds up one byte buffer of printer commands and text. Alignment and bold are remembered and
 * sent only when they change, so every change must go through setAlign and setBold or the memory
 * and the printer drift apart. A row first wraps each column's text to its width, then prints line
 * by line, moving to an absolute dot position before each piece.
 */
#include "printing/escpos_generator.h"

#include "printing/windows_text.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace printing {
namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char LF = 0x0A;

int dotsFor(PaperWidth paper) {
  switch (paper) {
    case PaperWidth::paper58: return 384;
    case PaperWidth::paper72: return 512;
    case PaperWidth::paper80: break;
  }
  return 576;
}

// Works on whole code points, so an emoji becomes one question mark and the character count used
// for column widths holds. 0x80 to 0x9F become blanks because Windows-1252 prints other signs
// there.
char32_t latin1For(char32_t c) {
  switch (c) {
    case U'\u2019': case U'\u2018': case U'\u00B4': return U'\'';
    case U'\u00BB': case U'\u201C': case U'\u201D': return U'"';
    case U'\u2022': return U'.';
    case U'\u2013': case U'\u2014': return U'-';
    default: break;
  }
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return U' ';
  if (c > 0xFF) return U'?';
  return c;
}

}  // namespace

EscPosGenerator::EscPosGenerator(PaperWidth paper, CapabilityProfile profile)
    : _profile(profile), _dotsPerLine(dotsFor(paper)) {
  // The reset puts the printer at left alignment without bold, which is what _align and _bold
  // start from.
  _bytes.append(ESC).append('@');                                   // initialise
  _bytes.append(ESC).append('t').append(char(_profile.codeTable));  // code table of the text
}

QString EscPosGenerator::toLatin1Text(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const char32_t c : text.toUcs4()) out += QChar(char16_t(latin1For(c)));
  return out;
}

void EscPosGenerator::setAlign(PosAlign align) {
  if (align == _align) return;
  _align = align;
  _bytes.append(ESC).append('a').append(char(align == PosAlign::left ? 0 : align == PosAlign::center ? 1 : 2));
}

void EscPosGenerator::setBold(bool bold) {
  if (bold == _bold) return;
  _bold = bold;
  _bytes.append(ESC).append('E').append(char(bold ? 1 : 0));
}

void EscPosGenerator::moveTo(int dots) {
  // The position goes out low byte first: 576 dots are sent as 64 and 2, since 2 * 256 + 64 = 576.
  _bytes.append(ESC).append('$').append(char(dots & 0xFF)).append(char((dots >> 8) & 0xFF));
}

void EscPosGenerator::text(const QString& text, bool bold, PosAlign align) {
  setAlign(align);
  setBold(bold);
  moveTo(0);
  _bytes.append(toLatin1Text(text).toLatin1()).append(LF);
}

void EscPosGenerator::emptyLine() { _bytes.append(LF); }

void EscPosGenerator::row(const std::vector<PosColumn>& columns) {
  // The widths are checked before anything is written, so a refused row leaves the buffer as it
  // was.
  int units = 0;
  for (const PosColumn& column : columns) {
    if (column.width < 1) throw std::invalid_argument("una columna del ticket tiene menos de una unidad de ancho");
    units += column.width;
  }
  if (units != kGridUnits) throw std::invalid_argument("las columnas de una fila del ticket no suman 12 unidades");

  struct Placed {
    int start = 0;  // dots
    int end = 0;
    QStringList pieces;
    const PosColumn* column = nullptr;
  };
  std::vector<Placed> placed;
  int unit = 0;
  qsizetype lines = 0;
  for (const PosColumn& column : columns) {
    Placed p;
    // Multiplying before dividing spreads the rounding over the row and makes the last column end
    // at the paper's edge. With 512 dots, units 1, 2 and 12 end at 42, 85 and 512.
    p.start = _dotsPerLine * unit / kGridUnits;
    unit += column.width;
    p.end = _dotsPerLine * unit / kGridUnits;
    // Six units on 80 mm paper are 288 dots, or 24 characters of 12 dots. The floor of 1 keeps the
    // wrap width above zero.
    const int capacity = std::max(1, (p.end - p.start) / _profile.charDots);
    p.pieces = WindowsText::wrapText(toLatin1Text(column.text), capacity);
    p.column = &column;
    lines = std::max(lines, p.pieces.size());
    placed.push_back(std::move(p));
  }

  setAlign(PosAlign::left);  // columns are placed by position
  for (qsizetype line = 0; line < lines; ++line) {
    for (const Placed& p : placed) {
      // A column whose text has run out needs no padding, as the next piece is placed by its own
      // position.
      if (line >= p.pieces.size() || p.pieces.at(line).isEmpty()) continue;
      const QString& piece = p.pieces.at(line);
      const int textDots = int(piece.size()) * _profile.charDots;
      int position = p.start;
      // In a column from 288 to 576, "$9.50" takes 60 dots and starts at 516. The clamp keeps a
      // piece from starting left of its column.
      if (p.column->align == PosAlign::right) position = std::max(p.start, p.end - textDots);
      else if (p.column->align == PosAlign::center) position = p.start + std::max(0, (p.end - p.start - textDots) / 2);
      setBold(p.column->bold);
      moveTo(position);
      _bytes.append(piece.toLatin1());
    }
    _bytes.append(LF);
  }
}

void EscPosGenerator::feed(int lines) {
  // The count travels in one byte, hence the clamp to 255.
  _bytes.append(ESC).append('d').append(char(std::clamp(lines, 0, 255)));
}

void EscPosGenerator::cut() {
  _bytes.append(QByteArray(5, LF));
  _bytes.append(GS).append('V').append('0');
}

}  // namespace printing
