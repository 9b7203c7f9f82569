/*
 * Builds text styles from requests, using one set of tables shared by the whole process. setUp
 * fills the weight tables, getStyle reads them through the accessors, and clear empties them
 * again. A weight takes two steps: the role gives a kit weight, and the kit weight gives the drawn
 * one, so bodyMedium under the standard tables goes from 500 to 400. While the tables are empty,
 * no kit weight maps to a drawn one.
 */
#include "my_text_style.h"

#include "app_theme.h"

#include "platform/font_loader.h"

namespace ui {
namespace {

struct Tables {
  std::map<MyTextType, int> textFontWeight;
  std::map<MyTextType, double> letterSpacing;  // always empty
  std::map<int, int> fontWeight;
  QString family = MyTextStyle::applicationFontFamily();
};

// Made on first use, so the default family is read then and not at program start.
Tables& tables() {
  static Tables t;
  return t;
}

}  // namespace

QString MyTextStyle::applicationFontFamily() { return platform::FontLoader::kIbmPlexSans; }

double MyTextStyle::defaultTextSize(MyTextType type) {
  // Indexed by the enum's value, so the sizes must keep MyTextType's order: titleLarge is 6 and
  // gets 22.
  static const double sizes[kMyTextTypeCount] = {57, 45, 36, 32, 28, 26, 22, 16, 14, 14, 12, 11, 16, 14, 12};
  return sizes[static_cast<int>(type)];
}

const std::map<MyTextType, int>& MyTextStyle::defaultTextFontWeight() { return tables().textFontWeight; }
const std::map<MyTextType, double>& MyTextStyle::defaultLetterSpacing() { return tables().letterSpacing; }
const std::map<int, int>& MyTextStyle::defaultFontWeight() { return tables().fontWeight; }
QString MyTextStyle::fontFamily() { return tables().family; }

std::map<MyTextType, int> MyTextStyle::standardTextFontWeights() {
  std::map<MyTextType, int> weights;
  for (MyTextType type : allTextTypes()) weights[type] = 500;
  return weights;
}

std::map<int, int> MyTextStyle::standardFontWeightMap() {
  return {{100, 100}, {200, 200}, {300, 300}, {400, 300}, {500, 400},
          {600, 500}, {700, 600}, {800, 700}, {900, 800}};
}

void MyTextStyle::setUp(const QString& family, std::map<MyTextType, int> textWeights, std::map<int, int> fontWeights) {
  Tables& t = tables();
  t.family = family;
  t.textFontWeight = std::move(textWeights);
  t.fontWeight = std::move(fontWeights);
}

// The family stays as setUp left it; only the weights go.
void MyTextStyle::clear() {
  Tables& t = tables();
  t.textFontWeight.clear();
  t.fontWeight.clear();
}

std::optional<int> MyTextStyle::renderedWeight(int kitWeight) {
  const auto& map = defaultFontWeight();
  auto it = map.find(kitWeight);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::optional<int> MyTextStyle::mutedAlpha(bool muted, bool xMuted) {
  if (xMuted) return 160;
  if (muted) return 200;
  return std::nullopt;
}

TextStyle MyTextStyle::getStyle(const StyleRequest& r, const QColor& defaultColor) {
  TextStyle style;
  style.fontFamily = fontFamily();
  style.fontSize = r.fontSize.value_or(40.0);
  style.color = r.color.value_or(defaultColor);
  // Replaces the colour's own alpha: a colour of alpha 80 with muted set ends at 200.
  if (auto alpha = mutedAlpha(r.muted, r.xMuted)) style.color.setAlpha(*alpha);
  // A weight that is no key of the map, such as 450, leaves the style without one.
  if (r.fontWeight) style.fontWeight = renderedWeight(*r.fontWeight);
  style.letterSpacing = r.letterSpacing;
  style.wordSpacing = r.wordSpacing;
  style.height = r.height;
  return style;
}

TextStyle MyTextStyle::getStyle(const StyleRequest& request) {
  return getStyle(request, AppTheme::theme().colorScheme.onSurface);
}

// A role missing from a table leaves that field unset, where MyText::resolveStyle falls back to
// 500 and 0.15.
TextStyle MyTextStyle::roleStyle(MyTextType type, std::optional<QColor> color, bool muted) {
  StyleRequest r;
  r.color = color;
  r.fontSize = defaultTextSize(type);
  if (auto it = defaultTextFontWeight().find(type); it != defaultTextFontWeight().end()) r.fontWeight = it->second;
  if (auto it = defaultLetterSpacing().find(type); it != defaultLetterSpacing().end()) r.letterSpacing = it->second;
  r.muted = muted;
  return getStyle(r);
}

}  // namespace ui
