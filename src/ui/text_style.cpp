/*
 * Lays a style over a base font: an empty family keeps the base's, but an unset weight or spacing
 * resets it to normal or 0.
 */
#include "text_style.h"

#include <cmath>

namespace ui {

QFont TextStyle::toFont(const QFont& base) const {
  QFont font(base);
  if (!fontFamily.isEmpty()) font.setFamilies({fontFamily});
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
  font.setWeight(fontWeight ? static_cast<QFont::Weight>(*fontWeight) : QFont::Normal);
  font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing.value_or(0.0));
  font.setWordSpacing(wordSpacing.value_or(0.0));
  return font;
}

}  // namespace ui
