/*
 * Checks the colours of the themes and how a change of theme spreads. AppTheme keeps the theme in
 * force as static state; AppNotifier::updateTheme switches it, brings the application palette
 * along, emits `changed` and stores the choice under "theme_mode", from where a later notifier
 * takes it up again. Themes are compared by address where the test is about which object is handed
 * out, and by colour where it is about content. UiTest resets the static state around each test
 * that touches it.
 */
#include "ui/app_notifier.h"
#include "ui/app_theme.h"
#include "ui/tonal_palette.h"

#include "platform/key_value_store.h"
#include "theme_fixture.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui;
using uitest::UiTest;

namespace {

QColor hex(const char* name) { return QColor(QString::fromLatin1(name)); }

// Writes to the store directly, past the notifier, and takes any JSON value so that a test can
// store one that is not text.
void storeThemeMode(const platform::JsonFileStore::Json& value) {
  platform::PreferencesStore::instance().write("theme_mode", value);
}

}  // namespace

TEST(ThemeType, TextToThemeType) {
  // The match is exact: a capital letter or a trailing space is enough to fall back to light.
  const std::pair<const char*, ThemeType> cases[] = {
      {"dark", ThemeType::dark},  {"light", ThemeType::light}, {"Dark", ThemeType::light},
      {"dark ", ThemeType::light}, {"null", ThemeType::light}, {"", ThemeType::light},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(toThemeType(QString::fromUtf8(text)), expected) << text;
  // The two text forms are not interchangeable. storageName gives the bare word that toThemeType
  // understands; "ThemeType.dark" read back from the store would come out as light.
  EXPECT_EQ(toString(ThemeType::dark), "ThemeType.dark");
  EXPECT_EQ(storageName(ThemeType::light), "light");
}

TEST_F(UiTest, BaseThemesCarryTheirFixedColours) {
  const ThemeData& light = AppTheme::lightTheme();
  EXPECT_EQ(light.primaryColor, hex("#3C4EC5"));
  EXPECT_EQ(light.colorScheme.surface, hex("#FFFFFF"));
  EXPECT_EQ(light.colorScheme.error, hex("#F0323C"));
  EXPECT_EQ(light.scaffoldBackgroundColor, hex("#FFFFFF"));
  EXPECT_EQ(light.cardColor, hex("#F0F0F0"));
  EXPECT_EQ(light.dividerColor, hex("#E8E8E8"));
  EXPECT_EQ(light.appBarForeground, hex("#495057"));
  EXPECT_EQ(light.tabLabelColor, hex("#3D63FF"));
  // The light theme names a font family for each of these roles, while the dark one, checked at
  // the end of its block, leaves the title's family empty.
  EXPECT_EQ(light.textTheme[MyTextType::titleLarge].fontFamily, "ABeeZee");
  EXPECT_EQ(light.textTheme[MyTextType::bodyLarge].fontFamily, "Abel");
  EXPECT_EQ(light.colorScheme.brightness, Brightness::light);

  const ThemeData& dark = AppTheme::darkTheme();
  EXPECT_EQ(dark.primaryColor, hex("#069DEF"));
  EXPECT_EQ(dark.colorScheme.surface, hex("#161616"));
  EXPECT_EQ(dark.colorScheme.error, hex("#FF9800"));
  EXPECT_EQ(dark.scaffoldBackgroundColor, hex("#161616"));
  EXPECT_EQ(dark.cardColor, hex("#222327"));
  EXPECT_EQ(dark.dividerColor, hex("#363636"));
  EXPECT_EQ(dark.disabledColor, hex("#A3A3A3"));
  EXPECT_TRUE(dark.inputDecoration.outlined);
  // The radius and the focused border colour come back as text in the dark style sheet, which
  // EachThemeHasItsQtForm checks.
  EXPECT_EQ(dark.inputDecoration.radius, 4);
  EXPECT_EQ(dark.inputDecoration.focusedBorder, hex("#069DEF"));
  EXPECT_EQ(dark.colorScheme.brightness, Brightness::dark);
  EXPECT_TRUE(dark.textTheme[MyTextType::titleLarge].fontFamily.isEmpty());

  EXPECT_EQ(CustomTheme::lightCustomTheme().card, hex("#F6F6F6"));
  EXPECT_EQ(CustomTheme::lightCustomTheme().border, hex("#EEEEEE"));
  EXPECT_EQ(CustomTheme::darkCustomTheme().card, hex("#222327"));
  EXPECT_EQ(CustomTheme::darkCustomTheme().border, hex("#303030"));
  EXPECT_EQ(CustomTheme::skyBlue(), hex("#639FDC"));
  EXPECT_EQ(CustomTheme::occur(), hex("#B38220"));
}

TEST_F(UiTest, AreaThemesOverrideTheirNamedColours) {
  // The light and dark shopping themes can be asked for by name whatever theme is in force, so no
  // changeTheme is needed until the manager theme below.
  const ColorScheme& shopLight = AppTheme::shoppingLightTheme().colorScheme;
  EXPECT_EQ(shopLight.primaryContainer, hex("#DAFAFA"));
  EXPECT_EQ(shopLight.secondary, hex("#F15F5F"));
  EXPECT_EQ(shopLight.onSecondary, hex("#FFFFFF"));
  EXPECT_EQ(shopLight.secondaryContainer, hex("#F8D6D6"));
  EXPECT_EQ(shopLight.onSecondaryContainer, hex("#570202"));
  EXPECT_EQ(AppTheme::shoppingLightTheme().scaffoldBackgroundColor, hex("#FFFFFF"));

  const ThemeData& shopDark = AppTheme::shoppingDarkTheme();
  EXPECT_EQ(shopDark.colorScheme.primary, hex("#CAFFFF"));
  EXPECT_EQ(shopDark.colorScheme.onPrimary, hex("#0B7777"));
  EXPECT_EQ(shopDark.colorScheme.primaryContainer, hex("#18A6A6"));
  EXPECT_EQ(shopDark.colorScheme.onPrimaryContainer, hex("#E5FDFD"));
  EXPECT_EQ(shopDark.colorScheme.secondary, hex("#EEA6A6"));
  EXPECT_EQ(shopDark.colorScheme.onSecondary, hex("#491818"));
  EXPECT_EQ(shopDark.colorScheme.secondaryContainer, hex("#7A2F2F"));
  EXPECT_EQ(shopDark.colorScheme.onSecondaryContainer, hex("#EFDADA"));
  EXPECT_EQ(shopDark.colorScheme.onSurface, hex("#E6E1E5"));
  EXPECT_EQ(shopDark.scaffoldBackgroundColor, hex("#161616"));
  EXPECT_EQ(shopDark.cardColor, hex("#222327"));
  // Light text must sit on a dark surface.
  EXPECT_LT(shopDark.colorScheme.surface.lightness(), 80);

  // shoppingManagerTheme has no light or dark getter used here: it follows the theme in force, so
  // the theme is switched before each look. Its dark onSurface differs from that of the dark
  // shopping theme, so the two cannot share one object.
  AppTheme::changeTheme(ThemeType::dark);
  EXPECT_EQ(AppTheme::shoppingManagerTheme().colorScheme.onSurface, hex("#DAD9CA"));
  EXPECT_EQ(AppTheme::shoppingManagerTheme().scaffoldBackgroundColor, hex("#161616"));
  AppTheme::changeTheme(ThemeType::light);
  EXPECT_EQ(AppTheme::shoppingManagerTheme().scaffoldBackgroundColor, hex("#FFFFFF"));
  EXPECT_EQ(AppTheme::shoppingManagerTheme().colorScheme.brightness, Brightness::light);
}

TEST(ColorScheme, SeedGivesItsHueAndReadablePairs) {
  // The seeds run from a strong blue to the very pale #CAFFFF, since a pale seed used unchanged as
  // a primary would leave little room for contrast in one of the two brightnesses.
  for (const char* seed : {"#3C4EC5", "#069DEF", "#1C8C8C", "#4B7B28", "#CAFFFF"}) {
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      const ColorScheme s = ColorScheme::fromSeed(hex(seed), b);
      // Roles and their on-colours are far apart in lightness.
      EXPECT_GT(std::abs(toLch(s.primary).l - toLch(s.onPrimary).l), 40) << seed;
      EXPECT_GT(std::abs(toLch(s.surface).l - toLch(s.onSurface).l), 70) << seed;
      // Hue is an angle, so the plain difference can be far too large: 350 and 10 differ by 340,
      // yet lie 20 apart. Taking the smaller of the gap and 360 minus the gap gives the real
      // distance.
      const double hueGap = std::abs(toLch(s.primary).h - toLch(hex(seed)).h);
      EXPECT_LT(std::min(hueGap, 360 - hueGap), 25) << seed;
    }
  }
  // From one seed, the light scheme takes a darker primary than the dark scheme, each standing out
  // from its own surface.
  EXPECT_LT(ColorScheme::fromSeed(hex("#3C4EC5"), Brightness::light).primary.lightness(),
            ColorScheme::fromSeed(hex("#3C4EC5"), Brightness::dark).primary.lightness());
}

TEST_F(UiTest, StartStateIsLightAndRightToLeft) {
  EXPECT_EQ(AppTheme::themeType(), ThemeType::light);
  // Comparing addresses shows that the getter hands out the shared theme itself and not an equal
  // copy.
  EXPECT_EQ(&AppTheme::theme(), &AppTheme::lightTheme());
  EXPECT_EQ(&AppTheme::customTheme(), &CustomTheme::lightCustomTheme());
  EXPECT_EQ(&AppTheme::shoppingTheme(), &AppTheme::shoppingLightTheme());
  // Right to left is the direction after a reset, so a test that needs the other one has to set it
  // up.
  EXPECT_EQ(AppTheme::textDirection(), Qt::RightToLeft);
  EXPECT_EQ(&AppTheme::getTheme(ThemeType::dark), &AppTheme::darkTheme());
  EXPECT_EQ(&AppTheme::getCustomTheme(ThemeType::dark), &CustomTheme::darkCustomTheme());
}

TEST_F(UiTest, InitReadsTheStoredThemeMode) {
  struct Case {
    // No value means that the key is absent from the store, which is not the same as a stored JSON
    // null.
    std::optional<platform::JsonFileStore::Json> stored;
    ThemeType expected;
  };
  const Case cases[] = {
      {std::nullopt, ThemeType::light}, {"dark", ThemeType::dark}, {"Dark", ThemeType::light},
      {"light ", ThemeType::light},     {"light", ThemeType::light}, {42, ThemeType::light},
  };
  for (const Case& c : cases) {
    // Both the static theme and the stored key are cleared for each case. Otherwise the dark theme
    // of the second case would still be in force in the third, where "Dark" has to give light.
    uitest::resetUiState();
    platform::PreferencesStore::instance().remove("theme_mode");
    if (c.stored) storeThemeMode(*c.stored);
    AppNotifier notifier;
    // The spy is attached after construction, so it counts only what init() emits.
    QSignalSpy spy(&notifier, &AppNotifier::changed);
    notifier.init();
    EXPECT_EQ(AppTheme::themeType(), c.expected) << (c.stored ? c.stored->dump() : "absent");
    EXPECT_EQ(spy.count(), 1) << "init notifies even for light";
  }
}

TEST_F(UiTest, ThemeSwitchesEverythingBeforeListenersHearAndStoresIt) {
  AppNotifier notifier;
  // What a listener finds at the moment it is called. The themes are kept as addresses for the
  // identity checks below, the palette as a copy because the next switch replaces it.
  struct Seen {
    ThemeType type;
    const ThemeData* theme;
    const CustomTheme* custom;
    const ThemeData* shopping;
    const ThemeData* manager;
    QPalette appPalette;
  };
  std::vector<Seen> seen;
  // The slot runs inside updateTheme, so a part switched only after the signal would be recorded
  // with its old value.
  QObject::connect(&notifier, &AppNotifier::changed, [&] {
    seen.push_back({AppTheme::themeType(), &AppTheme::theme(), &AppTheme::customTheme(), &AppTheme::shoppingTheme(),
                    &AppTheme::shoppingManagerTheme(), QApplication::palette()});
  });

  notifier.updateTheme(ThemeType::dark);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, ThemeType::dark);
  EXPECT_EQ(seen[0].theme, &AppTheme::darkTheme());
  EXPECT_EQ(seen[0].custom, &CustomTheme::darkCustomTheme());
  EXPECT_EQ(seen[0].shopping, &AppTheme::shoppingDarkTheme());
  EXPECT_EQ(seen[0].manager->brightness, Brightness::dark);
  EXPECT_EQ(seen[0].appPalette.color(QPalette::Window), QColor("#161616"));
  // Read after updateTheme has returned, so this shows that the choice is stored by then, not that
  // listeners could already read it.
  EXPECT_EQ(platform::PreferencesStore::instance().readString("theme_mode"), "dark");

  // Back and forth hands out the very same objects.
  const ThemeData* light = &AppTheme::lightTheme();
  const ThemeData* shopLight = &AppTheme::shoppingLightTheme();
  // Code that keeps a pointer or reference to a theme relies on it staying valid over a switch, so
  // going to light and back must not build the manager theme anew.
  const ThemeData* managerDark = seen[0].manager;
  notifier.updateTheme(ThemeType::light);
  EXPECT_EQ(&AppTheme::theme(), light);
  EXPECT_EQ(&AppTheme::shoppingTheme(), shopLight);
  notifier.updateTheme(ThemeType::dark);
  EXPECT_EQ(&AppTheme::shoppingManagerTheme(), managerDark);
  notifier.updateTheme(ThemeType::light);
  EXPECT_EQ(&AppTheme::theme(), light);
  EXPECT_EQ(&AppTheme::shoppingTheme(), shopLight);
  EXPECT_EQ(platform::PreferencesStore::instance().readString("theme_mode"), "light");
  // Four switches so far, dark, light, dark and light, with one signal for each.
  EXPECT_EQ(seen.size(), 4u);

  // The stored choice holds over a restart.
  notifier.updateTheme(ThemeType::dark);
  // The preferences are reloaded and the static state goes back to light, so dark can come only
  // from what was stored.
  platform::PreferencesStore::reload();
  uitest::resetUiState();
  // init() is not called: constructing the notifier is enough to bring the stored theme into
  // force.
  AppNotifier restarted;
  EXPECT_EQ(AppTheme::themeType(), ThemeType::dark);
}

TEST_F(UiTest, EachThemeHasItsQtForm) {
  const ThemeData& light = AppTheme::lightTheme();
  // The palette repeats the scheme's colours in Qt's roles, so that plain Qt widgets match those
  // drawn from the theme; the disabled group has its own text colour.
  EXPECT_EQ(light.palette.color(QPalette::Window), QColor("#FFFFFF"));
  EXPECT_EQ(light.palette.color(QPalette::WindowText), light.colorScheme.onSurface);
  EXPECT_EQ(light.palette.color(QPalette::Highlight), light.colorScheme.primary);
  EXPECT_EQ(light.palette.color(QPalette::HighlightedText), light.colorScheme.onPrimary);
  EXPECT_EQ(light.palette.color(QPalette::Disabled, QPalette::WindowText), light.disabledColor);
  const ThemeData& dark = AppTheme::darkTheme();
  EXPECT_TRUE(dark.styleSheet.contains("border-radius: 4px")) << dark.styleSheet.toStdString();
  // #069DEF written in decimal: 06 is 6, 9D is 157 and EF is 239, with full alpha.
  EXPECT_TRUE(dark.styleSheet.contains("rgba(6, 157, 239, 255)"));
  EXPECT_NE(light.styleSheet, dark.styleSheet);
  // The area themes carry the Qt form of their own scheme.
  EXPECT_EQ(AppTheme::shoppingLightTheme().palette.color(QPalette::Highlight),
            AppTheme::shoppingLightTheme().colorScheme.primary);
}

TEST_F(UiTest, AHeldStyleSheetIsLeftOutUntilReleasedThenTheThemeInForceIsApplied) {
  // The application object outlives each test, so a sheet applied earlier could still be set and
  // would spoil the checks for an empty one.
  qApp->setStyleSheet(QString());
  AppTheme::holdStyleSheet();
  AppTheme::changeTheme(ThemeType::light);
  // changeTheme alone only switches the state; this call passes it to Qt. While the sheet is held
  // the palette still goes through, so the colours are right before the sheet is.
  AppTheme::applyToApplication();
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppTheme::lightTheme().palette.color(QPalette::Window));
  AppTheme::changeTheme(ThemeType::dark);
  AppTheme::applyToApplication();
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppTheme::darkTheme().palette.color(QPalette::Window));

  // Releasing applies the sheet by itself, with no further applyToApplication. It takes the dark
  // theme now in force, not the light one that was in force at the first held call.
  AppTheme::releaseStyleSheet();
  EXPECT_EQ(qApp->styleSheet(), AppTheme::darkTheme().styleSheet);
  AppTheme::changeTheme(ThemeType::light);
  AppTheme::applyToApplication();
  // The hold is over for good after one release: the next apply sets the sheet as usual.
  EXPECT_EQ(qApp->styleSheet(), AppTheme::lightTheme().styleSheet);
}
