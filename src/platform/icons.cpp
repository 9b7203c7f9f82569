/*
 * Turns code points into glyphs of the icon font, ready to draw as text, pixmaps or icons.
 * forCodePoint() translates the code point a screen names into the font's own; pixmap() then
 * paints text() with font(), and icon() collects such pixmaps.
 */
#include "icons.h"

#include "font_loader.h"

#include <QPainter>

#include <array>
#include <utility>

namespace platform {

IconGlyph Icons::forCodePoint(char32_t codePoint) {
  static constexpr std::array<std::pair<char32_t, char32_t>, 10> kMap{{
      {kOrdersTile, 0xE086},           // clipboard-list
      {kPointOfSaleTile, 0xE15C},      // shopping-cart
      {kStoreAdminTile, 0xE3E4},       // store
      {kFoodAndBeverageTile, 0xE2F6},  // utensils
      {kCollectionsTile, 0xE5B8},      // hand-coins
      {kStockCountTile, 0xE219},       // clipboard-check
      {kAppsTab, 0xE0FF},              // layout-grid
      {kAdminTab, 0xE342},             // user-cog
      {kForwardChevron, 0xE06F},       // chevron-right
      {kBackChevron, 0xE06E},          // chevron-left
  }};
  for (const auto& [named, glyph] : kMap) {
    if (named == codePoint) return IconGlyph{glyph};
  }
  return IconGlyph{codePoint};
}

QString Icons::family() { return FontLoader::instance().family(FontLoader::kIcons); }

QFont Icons::font(int pixelSize) {
  QFont f(family());
  f.setPixelSize(pixelSize);
  // Without merging, a code point the font lacks is not borrowed from another font.
  f.setStyleStrategy(QFont::NoFontMerging);
  return f;
}

QString Icons::text(IconGlyph glyph) {
  const char32_t cp = glyph.codePoint;
  return QString::fromUcs4(&cp, 1);
}

QPixmap Icons::pixmap(IconGlyph glyph, int pixelSize, const QColor& color, qreal devicePixelRatio) {
  // The bitmap is sized in device pixels but painted in logical ones: size 20 at ratio 1.5 makes
  // 30 by 30 pixels, drawn on as 20 by 20. At least one pixel keeps the pixmap from being null.
  const int side = qMax(1, qRound(pixelSize * devicePixelRatio));
  QPixmap pm(side, side);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QPainter painter(&pm);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(color);
  painter.setFont(font(pixelSize));
  painter.drawText(QRectF(0, 0, pixelSize, pixelSize), Qt::AlignCenter, text(glyph));
  return pm;
}

QIcon Icons::icon(IconGlyph glyph, int pixelSize, const QColor& color) {
  QIcon result;
  for (qreal ratio : {1.0, 2.0}) result.addPixmap(pixmap(glyph, pixelSize, color, ratio));
  return result;
}

}  // namespace platform
