#pragma once

#include "my_text_type.h"
#include "text_style.h"

#include <QColor>
#include <QString>

#include <map>
#include <optional>

namespace ui {

// What `MyTextStyle::getStyle` is asked for; every field may be left out.
struct StyleRequest {
  std::optional<QColor> color;
  std::optional<double> fontSize;
  std::optional<int> fontWeight;  // kit weight 100..900
  std::optional<double> height;
  std::optional<double> letterSpacing;
  bool muted = false;
  std::optional<double> wordSpacing;
  bool xMuted = false;
};

// The kit's type scale and weight mapping. The size table is fixed; the two
// weight tables and the font family are written by the text-style set-up
// (AppTheme::initTextStyle) and are empty until it runs.
class MyTextStyle {
 public:
  MyTextStyle() = delete;

  static double defaultTextSize(MyTextType type);
  static const std::map<MyTextType, int>& defaultTextFontWeight();
  static const std::map<MyTextType, double>& defaultLetterSpacing();
  static const std::map<int, int>& defaultFontWeight();
  static QString fontFamily();

  // The tables the set-up writes: kit weight 500 for every role, and the
  // kit-to-drawn weight map (400 and up drawn one step lighter).
  static std::map<MyTextType, int> standardTextFontWeights();
  static std::map<int, int> standardFontWeightMap();
  static QString applicationFontFamily();

  // Replaces the set-up tables (AppTheme::initTextStyle), or empties them.
  static void setUp(const QString& family, std::map<MyTextType, int> textWeights, std::map<int, int> fontWeights);
  static void clear();

  // Drawn weight of a kit weight; none for a weight outside the table.
  static std::optional<int> renderedWeight(int kitWeight);
  // Alpha of a muted text: 160 extra-muted (wins), 200 muted, none otherwise.
  static std::optional<int> mutedAlpha(bool muted, bool xMuted);

  // The style for a request; the colour defaults to `defaultColor`
  // (getStyle without it: the on-surface colour of AppTheme::theme()).
  static TextStyle getStyle(const StyleRequest& request, const QColor& defaultColor);
  static TextStyle getStyle(const StyleRequest& request = {});

  // Role styles: the role's size, the role's kit weight, no letter spacing.
  static TextStyle roleStyle(MyTextType type, std::optional<QColor> color = {}, bool muted = false);
  static TextStyle bodyMedium(std::optional<QColor> color = {}) { return roleStyle(MyTextType::bodyMedium, color); }
  static TextStyle titleMedium(std::optional<QColor> color = {}) { return roleStyle(MyTextType::titleMedium, color); }
  static TextStyle bodySmall(std::optional<QColor> color = {}) { return roleStyle(MyTextType::bodySmall, color); }
  static TextStyle titleSmall(std::optional<QColor> color = {}, bool muted = false) {
    return roleStyle(MyTextType::titleSmall, color, muted);
  }
};

}  // namespace ui
