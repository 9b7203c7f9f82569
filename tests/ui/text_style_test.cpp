/*
 * Checks how a text style is put together from a role, the caller's options and the theme in
 * force. AppTheme::initTextStyle fills static weight tables, MyText::resolveStyle combines them
 * with the role sizes and options, and the named forms build labels on top. Those tables outlive a
 * test, so the tests that depend on them run under UiTest, which clears them before and after. A
 * test that expects a weight calls initTextStyle first, because without it a style carries none.
 */
#include "ui/app_theme.h"
#include "ui/my_text.h"
#include "ui/my_text_style.h"

#include "theme_fixture.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::UiTest;

namespace {

// Reads the theme at each call, so the expected colour is that of the theme in force at that
// moment.
QColor onSurface() { return AppTheme::theme().colorScheme.onSurface; }

}  // namespace

TEST_F(UiTest, SetUpWritesTheWeightTables) {
  EXPECT_TRUE(MyTextStyle::defaultFontWeight().empty());
  EXPECT_TRUE(MyTextStyle::defaultTextFontWeight().empty());
  AppTheme::initTextStyle();
  // Asked weight, then drawn weight. From 400 up the drawn one is a step of 100 lighter (700 gives
  // 600), while 100 to 300 stay, so 300 and 400 both give 300. Nothing is rounded: 450 has no
  // entry and gives no weight.
  const std::pair<int, std::optional<int>> cases[] = {
      {100, 100}, {200, 200}, {300, 300}, {400, 300}, {500, 400}, {600, 500},
      {700, 600}, {800, 700}, {900, 800}, {450, std::nullopt}, {0, std::nullopt}, {1000, std::nullopt},
  };
  for (const auto& [kit, drawn] : cases) EXPECT_EQ(MyTextStyle::renderedWeight(kit), drawn) << kit;
  ASSERT_EQ(MyTextStyle::defaultTextFontWeight().size(), 15u);
  // This 500 is an asked weight; the table above turns it into 400, the weight the later tests
  // expect where none is given.
  for (MyTextType type : allTextTypes()) EXPECT_EQ(MyTextStyle::defaultTextFontWeight().at(type), 500);
  EXPECT_TRUE(MyTextStyle::defaultLetterSpacing().empty());
  EXPECT_EQ(MyTextStyle::fontFamily(), "IBM Plex Sans");
  // A second run writes the same.
  AppTheme::initTextStyle();
  EXPECT_EQ(MyTextStyle::defaultFontWeight(), MyTextStyle::standardFontWeightMap());
}

TEST(MyTextStyleTable, SizesByRole) {
  // Indexed by the role's enum value, so the order must follow the enum: headlineSmall, at index
  // 5, is 26. A role added or moved there needs the same change here.
  const double expected[] = {57, 45, 36, 32, 28, 26, 22, 16, 14, 14, 12, 11, 16, 14, 12};
  for (MyTextType type : allTextTypes()) {
    EXPECT_EQ(MyTextStyle::defaultTextSize(type), expected[static_cast<int>(type)]) << toString(type).toStdString();
  }
  EXPECT_EQ(toString(MyTextType::headlineSmall), "MyTextType.headlineSmall");
}

TEST(MyTextStyleTable, MutedAlpha) {
  // No value means the colour keeps its own alpha; with both flags set, the fainter 160 wins over
  // 200.
  EXPECT_EQ(MyTextStyle::mutedAlpha(false, false), std::nullopt);
  EXPECT_EQ(MyTextStyle::mutedAlpha(true, false), 200);
  EXPECT_EQ(MyTextStyle::mutedAlpha(false, true), 160);
  EXPECT_EQ(MyTextStyle::mutedAlpha(true, true), 160);
}

TEST_F(UiTest, MyTextResolvesRoleWeightSpacingAndTone) {
  AppTheme::initTextStyle();
  struct Case {
    const char* name;
    MyTextType type;
    MyTextOptions options;
    double size;
    std::optional<int> weight;
    double spacing;
    int alpha;
  };
  const QColor red("#FF0000");
  // A given weight passes through the table as the default does: 700 becomes 600, and 450 leaves
  // the style without a weight. Size and spacing are taken as given.
  const Case cases[] = {
      {"bodyMedium plain", MyTextType::bodyMedium, {}, 14, 400, 0.15, 255},
      {"titleSmall 700 muted", MyTextType::titleSmall, {.fontWeight = 700, .muted = true}, 14, 600, 0.15, 200},
      {"muted and xMuted", MyTextType::bodySmall, {.muted = true, .xMuted = true}, 12, 400, 0.15, 160},
      {"xMuted", MyTextType::labelLarge, {.xMuted = true}, 14, 400, 0.15, 160},
      {"headlineSmall", MyTextType::headlineSmall, {}, 26, 400, 0.15, 255},
      {"size and spacing given", MyTextType::bodyLarge, {.letterSpacing = 1.0, .fontSize = 30}, 30, 400, 1.0, 255},
      {"kit weight 400", MyTextType::bodyLarge, {.fontWeight = 400}, 16, 300, 0.15, 255},
      {"kit weight 300", MyTextType::bodyLarge, {.fontWeight = 300}, 16, 300, 0.15, 255},
      {"kit weight 450", MyTextType::bodyLarge, {.fontWeight = 450}, 16, std::nullopt, 0.15, 255},
      {"colour muted", MyTextType::bodyMedium, {.color = red, .muted = true}, 14, 400, 0.15, 200},
  };
  for (const Case& c : cases) {
    const TextStyle s = MyText::resolveStyle(c.type, c.options);
    EXPECT_EQ(s.fontSize, c.size) << c.name;
    EXPECT_EQ(s.fontWeight, c.weight) << c.name;
    EXPECT_EQ(s.letterSpacing, c.spacing) << c.name;
    EXPECT_EQ(s.color.alpha(), c.alpha) << c.name;
    // rgb() leaves the alpha out, so muting, checked just above, cannot make this comparison fail.
    EXPECT_EQ(s.color.rgb(), (c.options.color ? *c.options.color : onSurface()).rgb()) << c.name;
    EXPECT_EQ(s.fontFamily, "IBM Plex Sans") << c.name;
    EXPECT_EQ(s.wordSpacing, 0.0) << c.name;
  }
}

// With the weight table still empty the style has no weight and toFont falls back to Normal; the
// size needs no set-up.
TEST_F(UiTest, BeforeSetUpTextsDrawInTheNormalWeight) {
  const TextStyle s = MyText::resolveStyle(MyTextType::titleMedium, {});
  EXPECT_EQ(s.fontWeight, std::nullopt);
  EXPECT_EQ(s.fontSize, 16);
  EXPECT_EQ(s.toFont().weight(), QFont::Normal);
}

TEST_F(UiTest, RoleStylesCarryNoLetterSpacing) {
  AppTheme::initTextStyle();
  const TextStyle title = MyTextStyle::titleMedium();
  EXPECT_EQ(title.fontSize, 16);
  EXPECT_EQ(title.fontWeight, 400);
  // The role getters leave spacing unset, whereas MyText::resolveStyle fills in 0.15.
  EXPECT_EQ(title.letterSpacing, std::nullopt);
  EXPECT_EQ(title.color, onSurface());
  EXPECT_EQ(MyTextStyle::titleSmall(std::nullopt, true).color.alpha(), 200);
  EXPECT_EQ(MyTextStyle::bodySmall(QColor("#123456")).color, QColor("#123456"));
  EXPECT_EQ(MyTextStyle::bodyMedium().fontSize, 14);
  // Called without arguments, getStyle gives a size of 40 and no weight, even with the tables
  // filled.
  EXPECT_EQ(MyTextStyle::getStyle().fontSize, 40);
  EXPECT_EQ(MyTextStyle::getStyle().fontWeight, std::nullopt);
  // The default colour follows the theme in force.
  AppTheme::changeTheme(ThemeType::dark);
  EXPECT_EQ(MyTextStyle::titleMedium().color, AppTheme::darkTheme().colorScheme.onSurface);
}

TEST_F(UiTest, NamedFormsFixTheirSettings) {
  AppTheme::initTextStyle();
  // The named forms return a label without a parent, so the test has to own it.
  std::unique_ptr<MyText> display(MyText::displaySmall("Total", {.fontSize = 40}));
  EXPECT_EQ(display->textStyle().fontWeight, 600);
  EXPECT_EQ(display->textStyle().fontSize, 40);
  EXPECT_EQ(display->alignment(), Qt::AlignCenter);
  std::unique_ptr<MyText> label(MyText::labelSmall("Etiqueta", QColor("#00FF00")));
  EXPECT_EQ(label->textStyle().fontWeight, 400);
  EXPECT_EQ(label->options().maxLines, 1);
  EXPECT_EQ(label->textStyle().color, QColor("#00FF00"));
  std::unique_ptr<MyText> title(MyText::titleLarge("Título", 700));
  EXPECT_EQ(title->type(), MyTextType::titleLarge);
  EXPECT_EQ(title->font().pixelSize(), 22);
  EXPECT_EQ(title->font().weight(), QFont::DemiBold);
  EXPECT_EQ(title->accessibleName(), "Título");
}

TEST(MyTextAlignment, LeadingAndTrailingFollowTheLayoutDirection) {
  using A = Qt::Alignment;
  // A missing horizontal part counts as leading, and a missing vertical part becomes centred. The
  // result carries AlignAbsolute so that Qt does not mirror it a second time; an input that
  // already has it keeps its side, and AlignCenter has no side to turn.
  const struct {
    std::optional<A> align;
    Qt::LayoutDirection direction;
    A expected;
  } cases[] = {
      {std::nullopt, Qt::LeftToRight, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter},
      {std::nullopt, Qt::RightToLeft, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter},
      {A(Qt::AlignTrailing), Qt::RightToLeft, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter},
      {A(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop), Qt::RightToLeft, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop},
      {A(Qt::AlignCenter), Qt::RightToLeft, Qt::AlignCenter},
      {A(Qt::AlignTop), Qt::RightToLeft, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop},
  };
  for (const auto& c : cases) EXPECT_EQ(MyText::resolveAlignment(c.align, c.direction), c.expected);

  QWidget rtl;
  rtl.setLayoutDirection(Qt::RightToLeft);
  auto* text = MyText::bodyMedium("Venta", {});
  // The label gets its direction from `rtl` only here, after it was made, so its alignment has to
  // follow the change. From now on `rtl` also deletes it.
  text->setParent(&rtl);
  EXPECT_EQ(text->alignment(), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
}
