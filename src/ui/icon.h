#pragma once

#include "platform/icons.h"

#include <QColor>
#include <QPixmap>
#include <QString>

namespace ui {

// A glyph of the outline icon font, named by its code point.
struct Icon {
  char32_t codePoint = 0;
  double size = 24;
  QColor color = {};       // invalid: the text colour where it is shown
  QString key = {};
  QString semanticLabel = {};

  // The glyph of the bundled icon font drawn in `color` (or `fallback`).
  QPixmap pixmap(const QColor& fallback, qreal devicePixelRatio = 1.0) const;
  bool operator==(const Icon&) const = default;
};

namespace Glyphs {
inline constexpr char32_t chevronForward = platform::Icons::kForwardChevron;
inline constexpr char32_t chevronBack = platform::Icons::kBackChevron;
}  // namespace Glyphs

}  // namespace ui
