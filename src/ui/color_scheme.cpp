/*
 * Derives a whole colour scheme from one seed: its hue and chroma define six tonal palettes, and
 * the brightness picks which tone of each palette fills a role.
 */
#include "color_scheme.h"

#include "tonal_palette.h"

#include <algorithm>
#include <cmath>

namespace ui {

ColorScheme ColorScheme::fromSeed(const QColor& seed, Brightness brightness) {
  const Lch lch = toLch(seed);
  // A seed of chroma 20 is raised to 48, while one of 60 keeps its own.
  const TonalPalette a1(lch.h, std::max(48.0, lch.c));
  const TonalPalette a2(lch.h, 16.0);
  // The modulo keeps the turned hue within the circle: 330 becomes 30.
  const TonalPalette a3(std::fmod(lch.h + 60.0, 360.0), 24.0);
  const TonalPalette n1(lch.h, 4.0);
  const TonalPalette n2(lch.h, 8.0);
  // Fixed hue and chroma, so error colours do not depend on the seed.
  const TonalPalette err(25.0, 84.0);

  ColorScheme s;
  s.brightness = brightness;
  const bool light = brightness == Brightness::light;
  // Tones of the accent roles: {role, on-role, container, on-container}.
  const double role = light ? 40 : 80;
  // Tones run from 0, black, to 100, white; role and on-role lie 60 apart in both modes, which
  // keeps text readable.
  const double onRole = light ? 100 : 20;
  const double container = light ? 90 : 30;
  const double onContainer = light ? 10 : 90;

  s.primary = a1.tone(role);
  s.onPrimary = a1.tone(onRole);
  s.primaryContainer = a1.tone(container);
  s.onPrimaryContainer = a1.tone(onContainer);
  s.secondary = a2.tone(role);
  s.onSecondary = a2.tone(onRole);
  s.secondaryContainer = a2.tone(container);
  s.onSecondaryContainer = a2.tone(onContainer);
  s.tertiary = a3.tone(role);
  s.onTertiary = a3.tone(onRole);
  s.tertiaryContainer = a3.tone(container);
  s.onTertiaryContainer = a3.tone(onContainer);
  s.error = err.tone(role);
  s.onError = err.tone(onRole);
  s.errorContainer = err.tone(container);
  // Dark mode uses tone 80 here, not the 90 of the other on-container roles.
  s.onErrorContainer = err.tone(light ? 10 : 80);

  s.background = n1.tone(light ? 99 : 10);
  s.onBackground = n1.tone(light ? 10 : 90);
  s.surface = n1.tone(light ? 99 : 10);
  s.onSurface = n1.tone(light ? 10 : 90);
  s.surfaceVariant = n2.tone(light ? 90 : 30);
  s.onSurfaceVariant = n2.tone(light ? 30 : 80);
  s.outline = n2.tone(light ? 50 : 60);
  s.outlineVariant = n2.tone(light ? 80 : 30);
  s.shadow = QColor(0, 0, 0);
  s.scrim = QColor(0, 0, 0);
  s.inverseSurface = n1.tone(light ? 20 : 90);
  s.onInverseSurface = n1.tone(light ? 95 : 20);
  s.inversePrimary = a1.tone(light ? 80 : 40);
  return s;
}

}  // namespace ui
