/*
 * Builds the light and dark base themes from a short specification and derives the point-of-sale
 * and order-taking themes from them by swapping the colour scheme. One static State owns the built
 * themes and points at those in force. changeTheme() only moves these pointers;
 * applyToApplication() hands the result to Qt, so a switch needs both calls, in that order.
 * Objects are compared by address to skip work already done, which relies on a built theme never
 * being replaced.
 */
#include "app_theme.h"

#include "font_families.h"
#include "my_text_style.h"

#include "platform/font_loader.h"

#include <QApplication>

#include <functional>
#include <memory>

namespace ui {
namespace {

// Splits 0xRRGGBB into its bytes: 0x3C4EC5 gives red 60, green 78, blue 197, fully opaque.
QColor rgb(unsigned v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }
// Alpha runs from 0 to 255, so 100 is about 39 % opaque.
QColor white(int alpha) { return QColor(255, 255, 255, alpha); }

// The values that set the two base themes apart.
struct BaseSpec {
  // buildLight() and buildDark() fill these fields by position. Most are plain colours, so a
  // changed order here would still compile and silently swap them.
  Brightness brightness;
  QColor seed;  // also the primary colour
  QColor surface, error, scaffold, card, divider, appBarBackground;
  std::optional<QColor> appBarForeground;  // none: the on-surface colour
  QColor splash, highlight, disabled;
  std::optional<QColor> accent;             // tabs and slider; none: the primary colour
  InputDecorationStyle input;               // border colours of none: primary and divider
};

// Generates the scheme from the seed, then overrides surface and error. The other roles,
// on-surface among them, stay as generated, and the lines below read them from the finished
// scheme.
ThemeData buildBase(const BaseSpec& decl) {
  ThemeData t;
  t.brightness = decl.brightness;
  t.primaryColor = decl.seed;
  t.colorScheme = ColorScheme::fromSeed(decl.seed, decl.brightness);
  t.colorScheme.surface = decl.surface;
  t.colorScheme.error = decl.error;
  t.scaffoldBackgroundColor = decl.scaffold;
  t.canvasColor = Qt::transparent;
  t.cardColor = decl.card;
  t.dividerColor = decl.divider;
  t.dividerThickness = 1;
  t.appBarBackground = decl.appBarBackground;
  // The light theme names its own colour here; the dark one passes none and gets the generated
  // on-surface colour.
  t.appBarForeground = decl.appBarForeground.value_or(t.colorScheme.onSurface);
  t.splashColor = decl.splash;
  t.highlightColor = decl.highlight;
  t.disabledColor = decl.disabled;
  t.shadowColor = QColor(0, 0, 0);
  // The tab label settles the accent for the indicator and slider too: 0x3D63FF in the light
  // theme, while the dark one has no accent and falls back to its primary 0x069DEF.
  t.tabLabelColor = decl.accent.value_or(t.primaryColor);
  t.indicatorColor = t.tabLabelColor;
  t.sliderColor = t.tabLabelColor;
  t.floatingButtonColor = t.primaryColor;
  t.switchColor = t.primaryColor;
  t.toggleableColor = t.primaryColor;
  t.inputDecoration = decl.input;
  // A default-constructed QColor is invalid, which is how a specification leaves a border open.
  // The light theme leaves both open; the dark one sets both.
  if (!t.inputDecoration.focusedBorder.isValid()) t.inputDecoration.focusedBorder = t.primaryColor;
  if (!t.inputDecoration.enabledBorder.isValid()) t.inputDecoration.enabledBorder = t.dividerColor;
  t.textTheme = TypeScale::standard(t.colorScheme.onSurface);
  t.finishQtForm();
  return t;
}

ThemeData buildLight() {
  ThemeData t = buildBase({Brightness::light, rgb(0x3C4EC5), rgb(0xFFFFFF), rgb(0xF0323C), rgb(0xFFFFFF),
                           rgb(0xF0F0F0), rgb(0xE8E8E8), rgb(0xFFFFFF), rgb(0x495057), white(100), rgb(0xEEEEEE),
                           QColor(0, 0, 0, 97), rgb(0x3D63FF), InputDecorationStyle{}});
  // Only the light base theme replaces these two families; buildDark() keeps what the standard
  // type scale gives.
  t.textTheme[MyTextType::titleLarge].fontFamily = loadedFamily(platform::FontLoader::kABeeZee);
  t.textTheme[MyTextType::bodyLarge].fontFamily = loadedFamily(platform::FontLoader::kAbel);
  return t;
}

ThemeData buildDark() {
  return buildBase({Brightness::dark, rgb(0x069DEF), rgb(0x161616), rgb(0xFF9800), rgb(0x161616), rgb(0x222327),
                    rgb(0x363636), rgb(0x161616), std::nullopt, white(56), white(28), rgb(0xA3A3A3), std::nullopt,
                    InputDecorationStyle{true, 4, rgb(0x069DEF), white(179)}});
}

// Five roles are set by hand; the rest, primary included, stay as generated from the seed.
ColorScheme shoppingLightScheme() {
  ColorScheme s = ColorScheme::fromSeed(rgb(0x1C8C8C), Brightness::light);
  s.primaryContainer = rgb(0xDAFAFA);
  s.secondary = rgb(0xF15F5F);
  s.onSecondary = rgb(0xFFFFFF);
  s.secondaryContainer = rgb(0xF8D6D6);
  s.onSecondaryContainer = rgb(0x570202);
  return s;
}

// Generated for the dark brightness: the named colours are dark-scheme
// colours (light text on dark surfaces), and a light-generated surface under
// the light on-surface text would leave the till's texts unreadable.
ColorScheme shoppingDarkScheme() {
  ColorScheme s = ColorScheme::fromSeed(rgb(0xCAFFFF), Brightness::dark);
  s.primary = rgb(0xCAFFFF);
  s.onPrimary = rgb(0x0B7777);
  s.primaryContainer = rgb(0x18A6A6);
  s.onPrimaryContainer = rgb(0xE5FDFD);
  s.secondary = rgb(0xEEA6A6);
  s.onSecondary = rgb(0x491818);
  s.secondaryContainer = rgb(0x7A2F2F);
  s.onSecondaryContainer = rgb(0xEFDADA);
  s.onSurface = rgb(0xE6E1E5);
  return s;
}

// The raw pointers own nothing: they aim at the themes held by the unique_ptr slots below or at
// the static custom themes. Null means not resolved yet, and the matching getter then resolves it
// from themeType.
struct State {
  ThemeType themeType = ThemeType::light;
  Qt::LayoutDirection textDirection = Qt::RightToLeft;
  const ThemeData* theme = nullptr;
  const CustomTheme* customTheme = nullptr;
  const ThemeData* shoppingTheme = nullptr;
  const ThemeData* shoppingManagerTheme = nullptr;
  const ThemeData* applied = nullptr;  // last theme given to the application
  // Kept apart from `applied` because the palette can move on to a new theme while the style sheet
  // is held back.
  const ThemeData* appliedStyleSheet = nullptr;  // theme of the application's style sheet
  // A flag, not a counter: after two holds, one release is enough to end them.
  bool styleSheetHeld = false;

  std::unique_ptr<ThemeData> light, dark, shoppingLight, shoppingDark, managerLight, managerDark;
};

// A function-local static is built at the first call, so AppTheme can be used without regard to
// the order in which globals are initialised.
State& state() {
  static State s;
  return s;
}

// Runs `build` only while the slot is empty. Slots are never cleared or refilled, so the returned
// reference and its address stay valid for the run. A build may itself ask for a theme in another
// slot, as the shopping themes do for their base.
const ThemeData& cached(std::unique_ptr<ThemeData>& slot, const std::function<ThemeData()>& build) {
  if (!slot) slot = std::make_unique<ThemeData>(build());
  return *slot;
}

}  // namespace

ThemeType AppTheme::themeType() { return state().themeType; }

// Resolves the pointer only when changeTheme() has not run yet or resetState() has cleared it.
const ThemeData& AppTheme::theme() {
  State& s = state();
  if (!s.theme) s.theme = &getTheme();
  return *s.theme;
}

const CustomTheme& AppTheme::customTheme() {
  State& s = state();
  if (!s.customTheme) s.customTheme = &getCustomTheme();
  return *s.customTheme;
}

const ThemeData& AppTheme::shoppingTheme() {
  State& s = state();
  if (!s.shoppingTheme) s.shoppingTheme = s.themeType == ThemeType::light ? &shoppingLightTheme() : &shoppingDarkTheme();
  return *s.shoppingTheme;
}

const ThemeData& AppTheme::shoppingManagerTheme() {
  State& s = state();
  if (!s.shoppingManagerTheme) s.shoppingManagerTheme = &getShoppingManagerTheme();
  return *s.shoppingManagerTheme;
}

Qt::LayoutDirection AppTheme::textDirection() { return state().textDirection; }

void AppTheme::setTextDirection(Qt::LayoutDirection direction) {
  state().textDirection = direction;
  // Without an application object the direction is just remembered; applyToApplication() passes it
  // on later.
  if (qApp) QGuiApplication::setLayoutDirection(direction);
}

const ThemeData& AppTheme::lightTheme() { return cached(state().light, buildLight); }

const ThemeData& AppTheme::darkTheme() { return cached(state().dark, buildDark); }

const ThemeData& AppTheme::shoppingLightTheme() {
  // The first call also builds the light base theme if nothing has asked for it yet.
  return cached(state().shoppingLight, [] { return lightTheme().copyWithColorScheme(shoppingLightScheme()); });
}

const ThemeData& AppTheme::shoppingDarkTheme() {
  return cached(state().shoppingDark, [] { return darkTheme().copyWithColorScheme(shoppingDarkScheme()); });
}

const ThemeData& AppTheme::getTheme(std::optional<ThemeType> type) {
  return type.value_or(themeType()) == ThemeType::light ? lightTheme() : darkTheme();
}

const CustomTheme& AppTheme::getCustomTheme(std::optional<ThemeType> type) {
  return type.value_or(themeType()) == ThemeType::light ? CustomTheme::lightCustomTheme()
                                                        : CustomTheme::darkCustomTheme();
}

// Returned by value and not cached, so each call builds a new theme, unlike the getters that hand
// out references.
ThemeData AppTheme::createTheme(const ColorScheme& scheme) { return getTheme().copyWithColorScheme(scheme); }

ThemeData AppTheme::createThemeM3(ThemeType type, const QColor& seed) {
  if (type == ThemeType::light) {
    return lightTheme().copyWithColorScheme(ColorScheme::fromSeed(seed, Brightness::light));
  }
  ColorScheme scheme = ColorScheme::fromSeed(seed, Brightness::dark);
  // Only the dark variant overrides the generated on-surface colour.
  scheme.onSurface = rgb(0xDAD9CA);
  return darkTheme().copyWithColorScheme(scheme);
}

// Each theme type has its own slot, while both variants grow from the same seed. The type picks
// the slot and is captured for the build, so the two cannot disagree.
const ThemeData& AppTheme::getShoppingManagerTheme() {
  State& s = state();
  const ThemeType type = s.themeType;
  return cached(type == ThemeType::light ? s.managerLight : s.managerDark,
                [type] { return createThemeM3(type, rgb(0x4B7B28)); });
}

void AppTheme::changeTheme(ThemeType type) {
  State& s = state();
  // Must come first: resetThemeData() and getShoppingManagerTheme() read the type from the state,
  // and would otherwise pick the variants of the previous one.
  s.themeType = type;
  s.customTheme = &getCustomTheme(type);
  s.theme = &getTheme(type);
  resetThemeData();
}

void AppTheme::resetThemeData() {
  State& s = state();
  // Assigned without a null check, unlike in the getter: after a switch the old pointer is set but
  // belongs to the other type.
  s.shoppingTheme = s.themeType == ThemeType::light ? &shoppingLightTheme() : &shoppingDarkTheme();
  s.shoppingManagerTheme = &getShoppingManagerTheme();
}

void AppTheme::initTextStyle() {
  MyTextStyle::setUp(loadedFamily(MyTextStyle::applicationFontFamily()), MyTextStyle::standardTextFontWeights(),
                     MyTextStyle::standardFontWeightMap());
}

// Safe to repeat: palette, style sheet and direction are each compared with what was last given,
// and only differences reach Qt.
void AppTheme::applyToApplication() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // With no QApplication nothing is marked as applied, so a later call still does the full work.
  if (!app) return;
  State& s = state();
  const ThemeData& t = theme();
  if (s.applied != &t) {
    s.applied = &t;
    QApplication::setPalette(t.palette);
  }
  // Example: held under light, then switched to dark, the palette turns dark but appliedStyleSheet
  // still points at light. The release sees the difference and sets the dark sheet.
  if (!s.styleSheetHeld && s.appliedStyleSheet != &t) {
    s.appliedStyleSheet = &t;
    app->setStyleSheet(t.styleSheet);
  }
  if (QGuiApplication::layoutDirection() != s.textDirection) QGuiApplication::setLayoutDirection(s.textDirection);
}

void AppTheme::holdStyleSheet() { state().styleSheetHeld = true; }

void AppTheme::releaseStyleSheet() {
  State& s = state();
  // A release without a hold does nothing.
  if (!s.styleSheetHeld) return;
  s.styleSheetHeld = false;
  // If no theme has been applied so far, releasing does not bring about the first application.
  if (s.applied) applyToApplication();
}

// The built themes stay in their slots; only the choices are reset. Clearing the applied pointers
// makes the next applyToApplication() push palette and style sheet again, even for the same theme.
void AppTheme::resetState() {
  State& s = state();
  s.themeType = ThemeType::light;
  s.textDirection = Qt::RightToLeft;
  s.theme = nullptr;
  s.customTheme = nullptr;
  s.shoppingTheme = nullptr;
  s.shoppingManagerTheme = nullptr;
  s.applied = nullptr;
  s.appliedStyleSheet = nullptr;
  s.styleSheetHeld = false;
}

}  // namespace ui
