#pragma once

#include <QString>

namespace ui {

enum class ThemeType { light, dark };

// "ThemeType.light" / "ThemeType.dark" (not the stored form).
QString toString(ThemeType type);

// The stored form: "light" or "dark".
QString storageName(ThemeType type);

// The exact text "dark" gives dark; every other text (also "Dark", "dark ",
// "null") gives light.
ThemeType toThemeType(const QString& text);

}  // namespace ui
