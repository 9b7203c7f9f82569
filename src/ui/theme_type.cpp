/*
 * Converts theme types to text and back: what storageName writes, toThemeType reads back as the
 * same type.
 */
#include "theme_type.h"

namespace ui {

QString toString(ThemeType type) { return QStringLiteral("ThemeType.") + storageName(type); }

QString storageName(ThemeType type) {
  return type == ThemeType::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

ThemeType toThemeType(const QString& text) {
  return text == QLatin1String("dark") ? ThemeType::dark : ThemeType::light;
}

}  // namespace ui
