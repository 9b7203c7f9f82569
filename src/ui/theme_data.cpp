/*
 * Supplies the standard type scale and derives a theme's Qt form from its plain values.
 * finishQtForm stores the results of buildPalette and buildStyleSheet in the theme; both read only
 * the plain values, so it has to run again after any of those change. copyWithColorScheme does so
 * for its copy.
 */
#include "theme_data.h"

namespace ui {
namespace {

// Alpha is written on the same 0 to 255 scale as the colours: half-transparent black gives
// "rgba(0, 0, 0, 128)".
QString css(const QColor& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor withAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

}  // namespace

TypeScale TypeScale::standard(const QColor& color) {
  struct Entry {
    MyTextType type;
    double size;
    int weight;
    double spacing;
  };
  // The table is built once and shared by all calls; the colour is not part of it, as it differs
  // from call to call.
  static const Entry entries[] = {
      {MyTextType::displayLarge, 57, 400, -0.25}, {MyTextType::displayMedium, 45, 400, 0},
      {MyTextType::displaySmall, 36, 400, 0},     {MyTextType::headlineLarge, 32, 400, 0},
      {MyTextType::headlineMedium, 28, 400, 0},   {MyTextType::headlineSmall, 24, 400, 0},
      {MyTextType::titleLarge, 22, 400, 0},       {MyTextType::titleMedium, 16, 500, 0.15},
      {MyTextType::titleSmall, 14, 500, 0.1},     {MyTextType::labelLarge, 14, 500, 0.1},
      {MyTextType::labelMedium, 12, 500, 0.5},    {MyTextType::labelSmall, 11, 500, 0.5},
      {MyTextType::bodyLarge, 16, 400, 0.5},      {MyTextType::bodyMedium, 14, 400, 0.25},
      {MyTextType::bodySmall, 12, 400, 0.4},
  };
  TypeScale scale;
  // Family, word spacing and line height keep the defaults of TextStyle, so the base font's family
  // shows through in toFont.
  for (const Entry& e : entries) {
    TextStyle& s = scale[e.type];
    s.fontSize = e.size;
    s.fontWeight = e.weight;
    s.letterSpacing = e.spacing;
    s.color = color;
  }
  return scale;
}

ThemeData ThemeData::copyWithColorScheme(const ColorScheme& scheme) const {
  ThemeData copy = *this;
  copy.colorScheme = scheme;
  // The copied palette and style sheet still hold the old scheme's colours, so they must be
  // rebuilt. Colours taken from the theme itself, such as cardColor for buttons, come out the same
  // as before.
  copy.finishQtForm();
  return copy;
}

void ThemeData::finishQtForm() {
  palette = buildPalette(*this);
  styleSheet = buildStyleSheet(*this);
}

QPalette buildPalette(const ThemeData& t) {
  const ColorScheme& s = t.colorScheme;
  QPalette p;
  // Each group is filled explicitly. Disabled differs from the other two only in the three roles
  // that use the text colour: WindowText, Text and ButtonText.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    const QColor text = disabled ? t.disabledColor : s.onSurface;
    p.setColor(group, QPalette::Window, t.scaffoldBackgroundColor);
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, s.surface);
    p.setColor(group, QPalette::AlternateBase, s.surfaceVariant);
    p.setColor(group, QPalette::Text, text);
    // 120 of 255 is about 47% opacity, so a hint looks fainter than typed text in the same field.
    p.setColor(group, QPalette::PlaceholderText, withAlpha(s.onSurface, 120));
    p.setColor(group, QPalette::Button, t.cardColor);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::BrightText, s.error);
    p.setColor(group, QPalette::Highlight, s.primary);
    p.setColor(group, QPalette::HighlightedText, s.onPrimary);
    p.setColor(group, QPalette::Link, s.primary);
    p.setColor(group, QPalette::LinkVisited, s.primary);
    p.setColor(group, QPalette::ToolTipBase, s.inverseSurface);
    p.setColor(group, QPalette::ToolTipText, s.onInverseSurface);
    p.setColor(group, QPalette::Light, t.highlightColor);
    p.setColor(group, QPalette::Midlight, t.highlightColor);
    p.setColor(group, QPalette::Mid, t.dividerColor);
    p.setColor(group, QPalette::Dark, s.outline);
    p.setColor(group, QPalette::Shadow, t.shadowColor);
  }
  return p;
}

QString buildStyleSheet(const ThemeData& t) {
  // Only the standard widgets are styled here; the kit paints itself. Rules name
  // fixed colours only where the theme fixes them, so that a page with its own
  // palette (the areas' themes) keeps its colours elsewhere.
  const InputDecorationStyle& in = t.inputDecoration;
  QString sheet;
  // The outlined form covers text fields, spin boxes and combo boxes; the underlined one covers
  // only QLineEdit, and the others get no rule here.
  if (in.outlined) {
    // The arguments fill the places in order: a radius of 4 gives "border-radius: 4px", and the
    // focus rule changes only the border's colour.
    sheet += QStringLiteral(
                 "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
                 " border: 1px solid %1; border-radius: %2px; padding: 4px 8px; }\n"
                 "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus,"
                 " QDoubleSpinBox:focus, QComboBox:focus { border: 1px solid %3; }\n")
                 .arg(css(in.enabledBorder))
                 .arg(in.radius)
                 .arg(css(in.focusedBorder));
  } else {
    // Focus shows in two ways here: the line takes the focused colour and grows from 1 to 2
    // pixels.
    sheet += QStringLiteral(
                 "QLineEdit { border: none; border-bottom: 1px solid %1; padding: 4px 2px;"
                 " background: transparent; }\n"
                 "QLineEdit:focus { border-bottom: 2px solid %2; }\n")
                 .arg(css(in.enabledBorder))
                 .arg(css(in.focusedBorder));
  }
  // Added in both forms, with the same two colours that buildPalette gives the tool tip roles.
  sheet += QStringLiteral("QToolTip { color: %1; background: %2; border: none; padding: 4px; }\n")
               .arg(css(t.colorScheme.onInverseSurface), css(t.colorScheme.inverseSurface));
  return sheet;
}

}  // namespace ui
