#pragma once

#include "orders/product.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace orders {

class SingleProductController;

// The order area's product detail: the picture, name, brand, price (and the
// price of a fraction), discount and stock, "Agregar a la orden", and a row of
// similar products of the class, each of which opens its own detail in place
// of this one. Its controller is registered under
// "single_product_controller_<code>" while the page is shown.
class SingleProductScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SingleProductScreen(Product product, QWidget* parent = nullptr);
  ~SingleProductScreen() override;

  SingleProductController& controller() const { return *_controller; }

 private:
  void rebuild();
  QWidget* similarProductsList();
  QWidget* similarCard(const Product& product, int index);

  std::shared_ptr<SingleProductController> _controller;
  QVBoxLayout* _similarSlot = nullptr;
};

}  // namespace orders
