/*
 * Turns an icon description into a pixmap through the platform's icon set, and swaps direction
 * chevrons on a copy, leaving the caller's icon as it was.
 */
#include "icon_extension.h"

#include "app_theme.h"

namespace ui {

QPixmap Icon::pixmap(const QColor& fallback, qreal devicePixelRatio) const {
  // The cast drops a fractional size: 18.5 is drawn at 18.
  return platform::Icons::pixmap(platform::Icons::forCodePoint(codePoint), static_cast<int>(size),
                                 color.isValid() ? color : fallback, devicePixelRatio);
}

}  // namespace ui

namespace ui::IconExtension {

Icon autoDirection(const Icon& icon, Qt::LayoutDirection direction) {
  if (direction != Qt::RightToLeft) return icon;
  Icon copy = icon;
  if (icon.codePoint == Glyphs::chevronForward) {
    copy.codePoint = Glyphs::chevronBack;
  } else if (icon.codePoint == Glyphs::chevronBack) {
    copy.codePoint = Glyphs::chevronForward;
  }
  return copy;
}

Icon autoDirection(const Icon& icon) { return autoDirection(icon, AppTheme::textDirection()); }

}  // namespace ui::IconExtension
