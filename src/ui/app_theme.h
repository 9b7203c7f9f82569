#pragma once

#include "custom_theme.h"
#include "theme_data.h"
#include "theme_type.h"

#include <Qt>

#include <optional>

namespace ui {

// The look of the whole application: the theme type in force, the themes
// derived from it and the text direction. Static state only.
//
// Every theme object is built once, at first use, and kept for the run, so
// switching back and forth hands out the same objects (and their Qt forms).
class AppTheme {
 public:
  AppTheme() = delete;

  static ThemeType themeType();
  static const ThemeData& theme();              // base theme of the application frame
  static const CustomTheme& customTheme();      // launcher tiles and panels
  static const ThemeData& shoppingTheme();      // point-of-sale screens
  static const ThemeData& shoppingManagerTheme();  // order-taking screens

  // Direction of every page; right-to-left until a language sets it. Setting
  // it also sets the application's layout direction.
  static Qt::LayoutDirection textDirection();
  static void setTextDirection(Qt::LayoutDirection direction);

  static const ThemeData& lightTheme();
  static const ThemeData& darkTheme();
  static const ThemeData& shoppingLightTheme();
  static const ThemeData& shoppingDarkTheme();

  static const ThemeData& getTheme(std::optional<ThemeType> type = std::nullopt);
  static const CustomTheme& getCustomTheme(std::optional<ThemeType> type = std::nullopt);
  // The base theme of the type in force with another colour scheme.
  static ThemeData createTheme(const ColorScheme& scheme);
  // The base theme of `type` with a scheme generated from `seed` for it.
  static ThemeData createThemeM3(ThemeType type, const QColor& seed);
  static const ThemeData& getShoppingManagerTheme();

  // Sets the theme type, custom theme and base theme, then the derived themes,
  // without telling anyone (AppNotifier tells).
  static void changeTheme(ThemeType type);
  // Points the area themes at the variants of the type in force.
  static void resetThemeData();
  // Writes the kit's text set-up (font family and weight tables).
  static void initTextStyle();

  // Gives the application the palette, style sheet and layout direction of
  // the state in force; a theme already applied is not applied again.
  static void applyToApplication();
  // While held, applying a theme leaves the application's style sheet out;
  // releasing applies the style sheet of the theme in force.
  static void holdStyleSheet();
  static void releaseStyleSheet();

  // Back to the start state: light, right-to-left (tests).
  static void resetState();
};

}  // namespace ui
