/*
 * Checks the values the kit computes for its widgets, without showing a window. Most of the
 * functions under test are static and get their theme, direction or size as arguments, so a case
 * needs no global setup. The tests that switch the global theme or direction run on the UiTest
 * fixture, and they read the value again after the switch to see that it follows.
 */
#include "ui/app_theme.h"
#include "ui/double_extension.h"
#include "ui/icon_extension.h"
#include "ui/language.h"
#include "ui/loading_theme_data.h"
#include "ui/my_button.h"
#include "ui/my_card.h"
#include "ui/my_constant.h"
#include "ui/my_container.h"
#include "ui/my_dashed_divider.h"
#include "ui/my_shadow.h"
#include "ui/my_spacing.h"
#include "ui/my_tab_indicator.h"
#include "ui/shimmer.h"

#include "theme_fixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ui;
using uitest::UiTest;

// The state's flags are enabled, pressed, hovered and focused, in that order. Disabled wins over
// the rest and gives alpha 100, no elevation and no overlay. Otherwise pressed adds 2 to the base
// elevation and wins over hovered, which adds 1; focus alone shows the overlay and keeps the base
// of 2.
TEST(MyButtonLook, StatesInOrderDisabledPressedHovered) {
  const QColor bg("#3C4EC5");
  const QColor onPrimary("#FFFFFF");
  struct Case {
    const char* name;
    ButtonState state;
    int alpha;
    double elevation;
    bool overlay;
  };
  const Case cases[] = {
      {"idle", {true, false, false, false}, 255, 2, false},
      {"hovered", {true, false, true, false}, 255, 3, true},
      {"pressed", {true, true, false, false}, 255, 4, true},
      {"pressed and hovered", {true, true, true, false}, 255, 4, true},
      {"focused", {true, false, false, true}, 255, 2, true},
      {"disabled", {false, false, false, false}, 100, 0, false},
      {"disabled while pressed", {false, true, true, false}, 100, 0, false},
  };
  for (const Case& c : cases) {
    const ButtonLook look = MyButton::resolveLook(bg, 2, std::nullopt, onPrimary, c.state);
    EXPECT_EQ(look.background.alpha(), c.alpha) << c.name;
    // rgb() leaves the alpha out, so this holds for the faded disabled background too.
    EXPECT_EQ(look.background.rgb(), bg.rgb()) << c.name;
    EXPECT_EQ(look.elevation, c.elevation) << c.name;
    EXPECT_EQ(look.showOverlay, c.overlay) << c.name;
    EXPECT_EQ(look.shadowColor, bg) << c.name;
    // Without a splash colour the overlay is onPrimary at alpha 36. A given splash is used as it
    // is, with its own alpha, as the check after the loop shows.
    EXPECT_EQ(look.overlayColor, QColor(255, 255, 255, 36)) << c.name;
  }
  const QColor splash(1, 2, 3, 40);
  EXPECT_EQ(MyButton::resolveLook(bg, 0, splash, onPrimary, {}).overlayColor, splash);
  EXPECT_EQ(MyButton::blockDefaultPadding(), QMargins(24, 16, 24, 16));
}

TEST_F(UiTest, ContainerDecorationDefaultsFollowTheTheme) {
  const ThemeData& light = AppTheme::lightTheme();
  // The theme is an argument, so light and dark defaults can both be checked without switching the
  // application's theme.
  const ContainerDecoration plain = MyContainer::resolve({}, light);
  EXPECT_EQ(plain.padding, QMargins(16, 16, 16, 16));
  EXPECT_EQ(plain.margin, QMargins());
  EXPECT_EQ(plain.fill, light.cardColor);
  EXPECT_EQ(plain.cornerRadius, 4);
  EXPECT_FALSE(plain.border.has_value());
  EXPECT_FALSE(plain.tappable);

  MyContainerOptions circle;
  circle.shape = BoxShape::circle;
  circle.bordered = true;
  circle.onTap = [] {};
  const ContainerDecoration c = MyContainer::resolve(circle, light);
  // A circle has no corner radius, and so none for its tap area either. Being bordered without a
  // border of its own, it gets one of width 1 in the divider colour.
  EXPECT_FALSE(c.cornerRadius.has_value());
  ASSERT_TRUE(c.border.has_value());
  EXPECT_EQ(*c.border, MyBorder::all(1, light.dividerColor));
  EXPECT_TRUE(c.tappable);
  EXPECT_FALSE(c.tapRadius.has_value());

  MyContainerOptions custom;
  custom.color = QColor("#112233");
  custom.padding = QMargins(1, 2, 3, 4);
  // The explicit padding wins over paddingAll, so the 9 must not appear in the result.
  custom.paddingAll = 9;
  custom.margin = QMargins(5, 5, 5, 5);
  custom.borderRadiusAll = 12;
  custom.bordered = true;
  custom.borderColor = QColor("#445566");
  custom.onTap = [] {};
  const ContainerDecoration d = MyContainer::resolve(custom, light);
  EXPECT_EQ(d.padding, QMargins(1, 2, 3, 4));
  EXPECT_EQ(d.fill, QColor("#112233"));
  EXPECT_EQ(d.cornerRadius, 12);
  EXPECT_EQ(d.border->color, QColor("#445566"));
  EXPECT_EQ(d.tapRadius, 12);

  MyContainerOptions square;
  square.enableBorderRadius = false;
  square.bordered = true;
  square.border = MyBorder::topOnly(1, QColor("#000000"));
  const ContainerDecoration s = MyContainer::resolve(square, AppTheme::darkTheme());
  EXPECT_FALSE(s.cornerRadius.has_value());
  EXPECT_EQ(s.border->insets(), QMargins(0, 1, 0, 0));
  EXPECT_EQ(s.fill, AppTheme::darkTheme().cardColor);
  // Not bordered: a given border is not drawn.
  MyContainerOptions unbordered;
  unbordered.border = MyBorder::all(2, Qt::red);
  EXPECT_FALSE(MyContainer::resolve(unbordered, light).border.has_value());
}

TEST_F(UiTest, CardAndShadow) {
  const ThemeData& dark = AppTheme::darkTheme();
  // No radius is given, so the card falls back to 4; the 8.0 passed further down replaces it.
  const ContainerDecoration card = MyCard::resolve(2, std::nullopt, dark);
  EXPECT_EQ(card.fill, dark.cardColor);
  EXPECT_EQ(*card.border, MyBorder::all(1, dark.dividerColor));
  EXPECT_EQ(card.cornerRadius, 4);
  EXPECT_EQ(card.padding, QMargins(2, 2, 2, 2));
  EXPECT_EQ(card.margin, QMargins());
  EXPECT_FALSE(card.tappable);
  EXPECT_EQ(MyCard::resolve(16, 8.0, dark).cornerRadius, 8);

  const MyShadow shadow;
  // At the default elevation of 3 the spread is 0.375, an eighth of it, and the blur is 6, twice
  // it.
  EXPECT_EQ(shadow.toString(),
            "MyShadow{alpha: 25, elevation: 3, spreadRadius: 0.375, blurRadius: 6, offset: Offset(0, 3), "
            "position: MyShadowPosition.bottom, color: null, darkShadow: false}");
  // The shadow has no colour of its own, so it takes the one passed in and applies its alpha of
  // 25.
  EXPECT_EQ(shadow.shadowColor(QColor("#000000")), QColor(0, 0, 0, 25));
  EXPECT_EQ(MyConstant::constant().containerRadius, 4);
  EXPECT_EQ(MyConstant::constant().cardRadius, 4);
}

// QMargins lists left, top, right, bottom. Sides that are not named come out as zero, and nTop
// sets every side but the top.
TEST(MySpacingInsets, NamedInsets) {
  EXPECT_EQ(MySpacing::all(8), QMargins(8, 8, 8, 8));
  EXPECT_EQ(MySpacing::only(1, 2, 3, 4), QMargins(1, 2, 3, 4));
  EXPECT_EQ(MySpacing::only(0, 5), QMargins(0, 5, 0, 0));
  EXPECT_EQ(MySpacing::y(6), QMargins(0, 6, 0, 6));
  EXPECT_EQ(MySpacing::xy(3, 7), QMargins(3, 7, 3, 7));
  EXPECT_EQ(MySpacing::horizontal(20), QMargins(20, 0, 20, 0));
  EXPECT_EQ(MySpacing::left(20), QMargins(20, 0, 0, 0));
  EXPECT_EQ(MySpacing::right(16), QMargins(0, 0, 16, 0));
  EXPECT_EQ(MySpacing::bottom(20), QMargins(0, 0, 0, 20));
  EXPECT_EQ(MySpacing::nTop(10), QMargins(10, 0, 10, 10));
  EXPECT_EQ(MySpacing::symmetric(16, 4), QMargins(16, 4, 16, 4));
  EXPECT_EQ(MySpacing::zero(), QMargins());
}

// The count is the width divided by dash plus gap, rounded down: 100 / 12 gives 8 and 11 / 12
// gives none. A zero step, an infinite width and a negative width also give 0, so no caller gets
// an endless or negative count.
TEST(MyDashedDividerLayout, DashCountAndPlacement) {
  const struct {
    double width, dash, gap;
    int count;
  } cases[] = {
      {100, 8, 4, 8}, {11, 8, 4, 0}, {12, 8, 4, 1}, {0, 8, 4, 0}, {-5, 8, 4, 0},
      {300, 8, 4, 25}, {100, 0, 0, 0}, {std::numeric_limits<double>::infinity(), 8, 4, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MyDashedDivider::dashCount(c.width, c.dash, c.gap), c.count) << c.width;
  }
  const auto rects = MyDashedDivider::dashRects(100, 1.2, 8, 4);
  ASSERT_EQ(rects.size(), 8u);
  EXPECT_DOUBLE_EQ(rects.front().left(), 0);
  EXPECT_DOUBLE_EQ(rects.back().right(), 100);
  // Eight dashes of 8 cover 64 of the 100, and the remaining 36 is shared by the 7 gaps. Each gap
  // is about 5.14, wider than the 4 asked for, so that the last dash ends exactly at the right
  // edge.
  EXPECT_DOUBLE_EQ(rects[1].left() - rects[0].right(), (100 - 64) / 7.0);
  EXPECT_DOUBLE_EQ(rects[0].height(), 1.2);
  EXPECT_TRUE(MyDashedDivider::dashRects(11, 1.2, 8, 4).empty());
}

TEST(MyTabIndicatorGeometry, CentredOnTheTabAboveTheStrip) {
  const MyTabIndicator indicator{3, 20, -18, 3, QColor("#1C8C8C"), MyTabIndicatorStyle::rectangle};
  // The bar is centred on the tab: 240 + 120 / 2 - 20 / 2 = 290. The tab's y of 37 has no effect,
  // as the top stays at -18.
  const QRectF r = indicator.indicatorRect(QPointF(240, 37), QSizeF(120, 48));
  EXPECT_DOUBLE_EQ(r.left(), 290);
  EXPECT_DOUBLE_EQ(r.right(), 310);
  EXPECT_DOUBLE_EQ(r.top(), -18);
  EXPECT_DOUBLE_EQ(r.bottom(), -15);
  const QRectF first = indicator.indicatorRect(QPointF(0, 0), QSizeF(50, 10));
  EXPECT_DOUBLE_EQ(first.left(), 15);
  EXPECT_EQ(toString(MyTabIndicatorStyle::rectangle), "MyTabIndicatorStyle.rectangle");
  EXPECT_EQ(indicator.createBoxPainter().indicator().width, 20);
}

// The test for a whole number comes before rounding: 0.00004 is not whole and reads "0.0000",
// while 0.0 reads "0". Negative zero loses its sign, and a million is written without an exponent.
TEST(DoubleExtensionPrecise, WholeOrFourDecimals) {
  const std::pair<double, const char*> cases[] = {
      {3.0, "3"},        {2.5, "2.5000"},  {12.34567, "12.3457"}, {0.0, "0"},     {-0.0, "0"},
      {0.1, "0.1000"},   {-2.5, "-2.5000"}, {1e6, "1000000"},      {-7.0, "-7"},  {0.00004, "0.0000"},
      {1234.56789, "1234.5679"}, {std::nan(""), "NaN"}, {HUGE_VAL, "Infinity"}, {-HUGE_VAL, "-Infinity"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(DoubleExtension::precise(value), text) << value;
}

TEST(IconExtensionAutoDirection, SwapsOnlyChevronsInRightToLeft) {
  const Icon forward{Glyphs::chevronForward, 18, QColor("#123456"), "k", "next"};
  const Icon back{Glyphs::chevronBack, 20, QColor("#654321"), "b", "back"};
  const Icon other{0xE15E, 24, QColor(), {}, {}};

  // Only the code point may change; size, colour, key and label have to survive the swap.
  Icon mirrored = IconExtension::autoDirection(forward, Qt::RightToLeft);
  EXPECT_EQ(mirrored.codePoint, Glyphs::chevronBack);
  EXPECT_EQ(mirrored.size, 18);
  EXPECT_EQ(mirrored.color, QColor("#123456"));
  EXPECT_EQ(mirrored.key, "k");
  EXPECT_EQ(mirrored.semanticLabel, "next");
  EXPECT_EQ(IconExtension::autoDirection(back, Qt::RightToLeft).codePoint, Glyphs::chevronForward);
  EXPECT_EQ(IconExtension::autoDirection(other, Qt::RightToLeft), other);
  for (const Icon& icon : {forward, back, other}) EXPECT_EQ(IconExtension::autoDirection(icon, Qt::LeftToRight), icon);
}

TEST_F(UiTest, DirectionDependentHelpersFollowTheTextDirection) {
  const Icon forward{Glyphs::chevronForward};
  AppTheme::setTextDirection(Qt::LeftToRight);
  // With no direction argument the helper reads the application's text direction at the time of
  // the call.
  EXPECT_EQ(IconExtension::autoDirection(forward).codePoint, Glyphs::chevronForward);
  // The alignment is the trailing edge: right in left-to-right text, left in right-to-left.
  EXPECT_EQ(Language::autoDirection(), Qt::AlignRight | Qt::AlignVCenter);
  AppTheme::setTextDirection(Qt::RightToLeft);
  EXPECT_EQ(IconExtension::autoDirection(forward).codePoint, Glyphs::chevronBack);
  EXPECT_EQ(Language::autoDirection(), Qt::AlignLeft | Qt::AlignVCenter);
}

TEST_F(UiTest, LoadingColoursByThemeType) {
  // Relies on the light theme being in force when the test starts.
  EXPECT_EQ(LoadingThemeData::theme(), LoadingThemeData::light());
  EXPECT_EQ(LoadingThemeData::light().shimmerBaseColor, QColor("#F5F5F5"));
  EXPECT_EQ(LoadingThemeData::light().shimmerHighlightColor, QColor("#E0E0E0"));
  AppTheme::changeTheme(ThemeType::dark);
  EXPECT_EQ(LoadingThemeData::theme().shimmerBaseColor, QColor("#1A1A1A"));
  EXPECT_EQ(LoadingThemeData::theme().shimmerHighlightColor, QColor("#454545"));
}

// For a width of 200 the band's centre goes from -100 through 100 to 300, that is -width / 2 + 2 *
// width * phase. It starts half a width before the placeholder and ends half a width after it.
TEST(ShimmerSweep, BandMovesAcrossThePlaceholder) {
  const QColor base("#F5F5F5"), highlight("#E0E0E0");
  const QLinearGradient start = Shimmer::gradient(200, 0.0, base, highlight);
  const QLinearGradient middle = Shimmer::gradient(200, 0.5, base, highlight);
  const QLinearGradient end = Shimmer::gradient(200, 1.0, base, highlight);
  // The highlight sits at the middle of the gradient span.
  auto bandCentre = [](const QLinearGradient& g) { return (g.start().x() + g.finalStop().x()) / 2; };
  EXPECT_DOUBLE_EQ(bandCentre(start), -100);
  EXPECT_DOUBLE_EQ(bandCentre(middle), 100);
  EXPECT_DOUBLE_EQ(bandCentre(end), 300);
  EXPECT_EQ(middle.stops().at(2), QGradientStop(0.5, highlight));
}
