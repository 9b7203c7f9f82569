#pragma once

#include <QColor>

namespace ui {

// Colours of the shimmer placeholder.
struct LoadingThemeData {
  QColor shimmerBaseColor;
  QColor shimmerHighlightColor;

  static LoadingThemeData light() { return {QColor(0xF5, 0xF5, 0xF5), QColor(0xE0, 0xE0, 0xE0)}; }
  static LoadingThemeData dark() { return {QColor(0x1A, 0x1A, 0x1A), QColor(0x45, 0x45, 0x45)}; }
  // A new record for the theme type in force.
  static LoadingThemeData theme();

  bool operator==(const LoadingThemeData&) const = default;
};

}  // namespace ui
