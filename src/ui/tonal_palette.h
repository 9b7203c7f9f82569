#pragma once

#include <QColor>

namespace ui {

// Colours of one hue and chroma at every tone (0 black .. 100 white). Hue and
// chroma are those of CIE LCh(ab); a tone is the L* lightness. Where the asked
// chroma does not fit the sRGB gamut at a tone, the most saturated colour that
// does is taken.
class TonalPalette {
 public:
  TonalPalette(double hue, double chroma) : _hue(hue), _chroma(chroma) {}

  static TonalPalette fromColor(const QColor& color);

  QColor tone(double tone) const;
  double hue() const { return _hue; }
  double chroma() const { return _chroma; }

 private:
  double _hue;
  double _chroma;
};

// The LCh(ab) lightness, chroma and hue (degrees) of an sRGB colour.
struct Lch {
  double l = 0;
  double c = 0;
  double h = 0;
};
Lch toLch(const QColor& color);

}  // namespace ui
