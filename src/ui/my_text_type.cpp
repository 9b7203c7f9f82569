/*
 * Lists the text roles and gives their names. Both tables repeat the enum's order by hand, so a
 * new role needs its place in each and a higher kMyTextTypeCount.
 */
#include "my_text_type.h"

namespace ui {

const std::array<MyTextType, kMyTextTypeCount>& allTextTypes() {
  static const std::array<MyTextType, kMyTextTypeCount> all = {
      MyTextType::displayLarge,  MyTextType::displayMedium,  MyTextType::displaySmall,
      MyTextType::headlineLarge, MyTextType::headlineMedium, MyTextType::headlineSmall,
      MyTextType::titleLarge,    MyTextType::titleMedium,    MyTextType::titleSmall,
      MyTextType::labelLarge,    MyTextType::labelMedium,    MyTextType::labelSmall,
      MyTextType::bodyLarge,     MyTextType::bodyMedium,     MyTextType::bodySmall,
  };
  return all;
}

QString toString(MyTextType type) {
  // Looked up by the enum's value: bodyMedium is 13. An entry left out at the end would be a null
  // pointer.
  static const char* const names[kMyTextTypeCount] = {
      "displayLarge", "displayMedium", "displaySmall", "headlineLarge", "headlineMedium",
      "headlineSmall", "titleLarge",   "titleMedium",  "titleSmall",    "labelLarge",
      "labelMedium",  "labelSmall",    "bodyLarge",    "bodyMedium",    "bodySmall",
  };
  return QStringLiteral("MyTextType.") + QLatin1String(names[static_cast<int>(type)]);
}

}  // namespace ui
