#pragma once

#include "color_scheme.h"
#include "my_text_type.h"
#include "text_style.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <array>

namespace ui {

// The type scale of a theme: one style per text role.
struct TypeScale {
  std::array<TextStyle, kMyTextTypeCount> styles;

  const TextStyle& operator[](MyTextType type) const { return styles[static_cast<int>(type)]; }
  TextStyle& operator[](MyTextType type) { return styles[static_cast<int>(type)]; }

  // The Material type scale (sizes, weights, letter spacing) in `color`.
  static TypeScale standard(const QColor& color);

  bool operator==(const TypeScale&) const = default;
};

// How text fields are framed.
struct InputDecorationStyle {
  bool outlined = false;    // a full border; otherwise an underline
  double radius = 0;
  QColor focusedBorder;
  QColor enabledBorder;

  bool operator==(const InputDecorationStyle&) const = default;
};

// Everything a theme gives the screens, as plain values, plus its Qt form
// (palette and application style sheet) built once with it.
struct ThemeData {
  Brightness brightness = Brightness::light;
  QColor primaryColor;
  ColorScheme colorScheme;
  QColor scaffoldBackgroundColor;
  QColor canvasColor;
  QColor cardColor;
  QColor dividerColor;
  double dividerThickness = 1;
  QColor appBarBackground;
  QColor appBarForeground;
  QColor splashColor;
  QColor highlightColor;
  QColor disabledColor;
  QColor shadowColor;
  QColor tabLabelColor;      // tab labels
  QColor indicatorColor;     // tab indicator
  QColor sliderColor;
  QColor floatingButtonColor;
  QColor switchColor;
  QColor toggleableColor;    // check boxes and option buttons
  InputDecorationStyle inputDecoration;
  TypeScale textTheme;

  QPalette palette;          // Qt form: see finishQtForm
  QString styleSheet;

  // A copy with another colour scheme (the component colours stay) and its
  // Qt form rebuilt.
  ThemeData copyWithColorScheme(const ColorScheme& scheme) const;

  // Builds `palette` and `styleSheet` from the values above.
  void finishQtForm();
};

// The Qt form of a theme's values.
QPalette buildPalette(const ThemeData& theme);
QString buildStyleSheet(const ThemeData& theme);

}  // namespace ui
