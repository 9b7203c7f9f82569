#pragma once

#include <QColor>

namespace ui {

enum class Brightness { light, dark };

// The colour roles of a theme. Screens and controllers read these values; the
// kit paints with them.
struct ColorScheme {
  Brightness brightness = Brightness::light;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor background, onBackground;
  QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
  QColor outline, outlineVariant, shadow, scrim;
  QColor inverseSurface, onInverseSurface, inversePrimary;

  // A full scheme derived from one seed colour through tonal palettes: the
  // primary palette keeps the seed's hue (with at least a moderate chroma),
  // the secondary a muted one, the tertiary is turned by 60 degrees, the
  // neutrals are near grey. Light schemes take dark roles at tone 40 and
  // containers at 90; dark schemes the reverse (80 and 30).
  static ColorScheme fromSeed(const QColor& seed, Brightness brightness);

  bool operator==(const ColorScheme&) const = default;
};

}  // namespace ui
