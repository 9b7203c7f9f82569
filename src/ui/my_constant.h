#pragma once

namespace ui {

// The kit's shared corner radii.
struct MyConstantData {
  double containerRadius = 4;
  double cardRadius = 4;
};

class MyConstant {
 public:
  MyConstant() = delete;
  static const MyConstantData& constant() {
    static const MyConstantData data;
    return data;
  }
};

}  // namespace ui
