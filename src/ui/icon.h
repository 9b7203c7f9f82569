#pragma once

#include <QColor>
#include <QString>

namespace ui {

// A glyph of the outline icon font, named by its code point.
struct Icon {
  char32_t codePoint = 0;
  double size = 24;
  QColor color = {};       // invalid: the text colour where it is shown
  QString key = {};
  QString semanticLabel = {};

  QString glyph() const { return QString::fromUcs4(&codePoint, 1); }
  bool operator==(const Icon&) const = default;
};

namespace Glyphs {
inline constexpr char32_t chevronForward = 0xE073;
inline constexpr char32_t chevronBack = 0xE072;
}  // namespace Glyphs

}  // namespace ui
