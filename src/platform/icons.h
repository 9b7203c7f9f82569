#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace platform {

// A glyph of the bundled outline icon font (Lucide), by its code point in that font.
struct IconGlyph {
  char32_t codePoint = 0;
  friend bool operator==(IconGlyph, IconGlyph) = default;
};

// The outline icon font. Screens that name a glyph by code point keep that code
// point as its name in code (`Icons::forCodePoint(0xE15E)`); each maps to the
// glyph of the bundled font that shows what the screen describes. Screens that
// describe an icon in words use the named glyphs below.
class Icons {
 public:
  // The code points the screens name.
  static constexpr char32_t kOrdersTile = 0xE15E;         // order taking: a clipboard with a list
  static constexpr char32_t kPointOfSaleTile = 0xE15F;    // point of sale: a shopping cart
  static constexpr char32_t kStoreAdminTile = 0xE345;     // store administration: a shop front
  static constexpr char32_t kFoodAndBeverageTile = 0xE3AD;  // F&B: cutlery
  static constexpr char32_t kCollectionsTile = 0xE0B5;    // collections: a hand with coins
  static constexpr char32_t kStockCountTile = 0xE2CF;     // physical count: a clipboard with a check
  static constexpr char32_t kAppsTab = 0xE0F8;            // a grid of apps
  static constexpr char32_t kAdminTab = 0xE52D;           // a user with a gear
  static constexpr char32_t kForwardChevron = 0xE073;
  static constexpr char32_t kBackChevron = 0xE072;

  // Glyphs that screens describe in words.
  static constexpr IconGlyph Home{0xE0F5};
  static constexpr IconGlyph Search{0xE151};
  static constexpr IconGlyph Cart{0xE15C};
  static constexpr IconGlyph Settings{0xE154};
  static constexpr IconGlyph Receipt{0xE3D3};
  static constexpr IconGlyph Printer{0xE141};
  static constexpr IconGlyph LockClosed{0xE531};  // lock with keyhole (cash close)
  static constexpr IconGlyph ImageMissing{0xE1C0};
  static constexpr IconGlyph Eye{0xE0BA};
  static constexpr IconGlyph EyeOff{0xE0BB};
  static constexpr IconGlyph CheckCircle{0xE226};
  static constexpr IconGlyph Cancel{0xE084};
  static constexpr IconGlyph Delete{0xE18E};
  static constexpr IconGlyph Plus{0xE13D};
  static constexpr IconGlyph Minus{0xE11C};
  static constexpr IconGlyph Refresh{0xE145};
  static constexpr IconGlyph Menu{0xE115};
  static constexpr IconGlyph Filter{0xE0DC};
  static constexpr IconGlyph Close{0xE1B2};
  static constexpr IconGlyph Check{0xE06C};
  static constexpr IconGlyph ScanBarcode{0xE535};
  static constexpr IconGlyph QrCode{0xE1DF};
  static constexpr IconGlyph ArrowForward{0xE049};
  static constexpr IconGlyph ArrowBack{0xE048};
  static constexpr IconGlyph ChevronForward{0xE06F};
  static constexpr IconGlyph ChevronBack{0xE06E};
  static constexpr IconGlyph ChevronDown{0xE06D};
  static constexpr IconGlyph ChevronUp{0xE070};
  static constexpr IconGlyph User{0xE19F};
  static constexpr IconGlyph AccountBox{0xE465};
  static constexpr IconGlyph PaymentCard{0xE0AA};
  static constexpr IconGlyph Cash{0xE052};
  static constexpr IconGlyph Download{0xE0B2};
  static constexpr IconGlyph Upload{0xE19E};
  static constexpr IconGlyph List{0xE106};
  static constexpr IconGlyph Package{0xE129};
  static constexpr IconGlyph Warehouse{0xE3E6};
  static constexpr IconGlyph Company{0xE290};
  static constexpr IconGlyph Logout{0xE10E};
  static constexpr IconGlyph Mail{0xE10F};
  static constexpr IconGlyph Lock{0xE10B};
  static constexpr IconGlyph Key{0xE0FD};
  static constexpr IconGlyph Sun{0xE178};
  static constexpr IconGlyph Moon{0xE11E};
  static constexpr IconGlyph TextDirection{0xE3A3};  // paragraph mark
  static constexpr IconGlyph Rocket{0xE286};
  static constexpr IconGlyph Info{0xE0F9};
  static constexpr IconGlyph Warning{0xE193};
  static constexpr IconGlyph Error{0xE077};
  static constexpr IconGlyph Offline{0xE1AF};
  static constexpr IconGlyph Calendar{0xE063};
  static constexpr IconGlyph Phone{0xE133};
  static constexpr IconGlyph Location{0xE111};
  static constexpr IconGlyph Tag{0xE17F};
  static constexpr IconGlyph Send{0xE152};
  static constexpr IconGlyph History{0xE1F5};
  static constexpr IconGlyph Document{0xE0CC};
  static constexpr IconGlyph Percent{0xE132};
  static constexpr IconGlyph Truck{0xE194};
  static constexpr IconGlyph Edit{0xE1F9};
  static constexpr IconGlyph Save{0xE14D};
  static constexpr IconGlyph Note{0xE303};         // a sticky note
  static constexpr IconGlyph LocationOff{0xE2A6};  // a crossed-out map pin
  static constexpr IconGlyph CartPlus{0xE753};     // a cart with a plus
  static constexpr IconGlyph Circle{0xE076};       // an empty circle
  static constexpr IconGlyph Image{0xE0F6};

  // The glyph for a code point that a screen names. A code point without a
  // mapping is taken as a code point of the bundled font.
  static IconGlyph forCodePoint(char32_t codePoint);

  // The family of the bundled icon font (the system font when it is missing).
  static QString family();
  static QFont font(int pixelSize);
  // The glyph as text, to be drawn with font().
  static QString text(IconGlyph glyph);
  // The glyph drawn in `color` on a transparent square of `pixelSize`
  // logical pixels at `devicePixelRatio`.
  static QPixmap pixmap(IconGlyph glyph, int pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);
  static QIcon icon(IconGlyph glyph, int pixelSize, const QColor& color);
};

}  // namespace platform
