#pragma once

#include "pos/product.h"

#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace till {

class SingleProductController;

// The product detail: picture, description and brand, price with the
// fraction price and the discount, the till's stock, the stock in the other
// warehouses on request, "Agregar al carrito", a cart button that returns to
// the shell's cart tab, and the similar products that have stock.
class SingleProductScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SingleProductScreen(pos::Product product, QWidget* parent = nullptr);
  ~SingleProductScreen() override;

  SingleProductController& controller() const { return *_controller; }

 private:
  void rebuild();
  void updatePulse();
  QWidget* buildBody();
  QWidget* buildExistencias();
  QWidget* buildSimilar();
  void goToCart();

  std::shared_ptr<SingleProductController> _controller;
  QVBoxLayout* _bodyLayout = nullptr;
  QWidget* _body = nullptr;
  QLabel* _cartIcon = nullptr;
  QLabel* _cartBadge = nullptr;
};

}  // namespace till
