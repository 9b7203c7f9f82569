#pragma once

#include <QString>

#include <array>

namespace ui {

// The fifteen text roles of the type scale, in this order.
enum class MyTextType {
  displayLarge,
  displayMedium,
  displaySmall,
  headlineLarge,
  headlineMedium,
  headlineSmall,
  titleLarge,
  titleMedium,
  titleSmall,
  labelLarge,
  labelMedium,
  labelSmall,
  bodyLarge,
  bodyMedium,
  bodySmall,
};

inline constexpr int kMyTextTypeCount = 15;

// Every role in order.
const std::array<MyTextType, kMyTextTypeCount>& allTextTypes();

// "MyTextType.bodyMedium".
QString toString(MyTextType type);

}  // namespace ui
