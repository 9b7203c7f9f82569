/*
 * Converts between sRGB and CIE LCh to give one hue at any lightness. toLch goes from sRGB through
 * linear light, XYZ and Lab to LCh, and fromLch goes the same way back, failing where sRGB has no
 * such colour. TonalPalette keeps the hue and chroma of a colour, and tone() lowers the chroma
 * where fromLch fails.
 */
#include "tonal_palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace ui {
namespace {

// D65 reference white.
constexpr double kXn = 0.95047;
constexpr double kYn = 1.0;
constexpr double kZn = 1.08883;

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double fromLinear(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

// The cube root is too steep near zero, so a straight line replaces it below (6/29)³, about
// 0.0089. labFInv switches at 6/29, the cube root of that limit, so that the two stay inverse.
double labF(double t) {
  constexpr double d = 6.0 / 29.0;
  return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
}
double labFInv(double t) {
  constexpr double d = 6.0 / 29.0;
  return t > d ? t * t * t : 3 * d * d * (t - 4.0 / 29.0);
}

// Linear sRGB of an LCh colour, or nothing when it falls outside the gamut.
std::optional<QColor> fromLch(double l, double c, double hDeg) {
  const double h = hDeg * std::numbers::pi / 180.0;
  const double a = c * std::cos(h);
  const double b = c * std::sin(h);
  const double fy = (l + 16.0) / 116.0;
  const double x = kXn * labFInv(fy + a / 500.0);
  const double y = kYn * labFInv(fy);
  const double z = kZn * labFInv(fy - b / 200.0);
  const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  const double bl = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  // Rounding can push a colour on the edge of the gamut slightly past 0 or 1; it still counts as
  // inside, and channel() clamps it.
  constexpr double eps = 1e-9;
  if (r < -eps || r > 1 + eps || g < -eps || g > 1 + eps || bl < -eps || bl > 1 + eps) return std::nullopt;
  auto channel = [](double v) { return std::clamp(static_cast<int>(std::lround(fromLinear(std::clamp(v, 0.0, 1.0)) * 255.0)), 0, 255); };
  return QColor(channel(r), channel(g), channel(bl));
}

}  // namespace

Lch toLch(const QColor& color) {
  const double r = toLinear(color.redF());
  const double g = toLinear(color.greenF());
  const double b = toLinear(color.blueF());
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = labF(x / kXn);
  const double fy = labF(y / kYn);
  const double fz = labF(z / kZn);
  const double l = 116.0 * fy - 16.0;
  const double a = 500.0 * (fx - fy);
  const double bb = 200.0 * (fy - fz);
  double h = std::atan2(bb, a) * 180.0 / std::numbers::pi;
  // atan2 gives -180 to 180 degrees; -90 becomes 270.
  if (h < 0) h += 360.0;
  return Lch{l, std::hypot(a, bb), h};
}

TonalPalette TonalPalette::fromColor(const QColor& color) {
  const Lch lch = toLch(color);
  return TonalPalette(lch.h, lch.c);
}

QColor TonalPalette::tone(double tone) const {
  const double l = std::clamp(tone, 0.0, 100.0);
  if (l <= 0.0) return QColor(0, 0, 0);
  if (l >= 100.0) return QColor(255, 255, 255);
  if (auto exact = fromLch(l, _chroma, _hue)) return *exact;
  // Largest chroma in gamut at this lightness (chroma 0 always is).
  double lo = 0.0;
  double hi = _chroma;
  // Bisection: lo always fits and hi does not. 24 halvings narrow a chroma of 60 to less than
  // 0.00001.
  for (int i = 0; i < 24; ++i) {
    const double mid = (lo + hi) / 2.0;
    if (fromLch(l, mid, _hue)) lo = mid; else hi = mid;
  }
  return fromLch(l, lo, _hue).value_or(QColor(0, 0, 0));
}

}  // namespace ui
