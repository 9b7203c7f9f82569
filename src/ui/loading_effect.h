#pragma once

class QWidget;

namespace ui {

// Loading placeholders.
class LoadingEffect {
 public:
  LoadingEffect() = delete;
  // Two shimmering skeleton rows of the cart, in the loading colours of the
  // theme type in force. The caller owns the widget.
  static QWidget* getCartLoadingScreen();
};

}  // namespace ui
