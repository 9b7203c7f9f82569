#pragma once

#include "orders/product.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <vector>

class QWidget;

namespace orders {

// The product detail of the order area: the texts it shows, adding the
// product to the order, the similar products and the back step. Registered
// by its screen under `tagFor(product)`.
class SingleProductController : public QObject {
  Q_OBJECT
 public:
  // `shellPage` makes the order area's shell for a back step that has
  // nothing to return to.
  SingleProductController(Product product, std::function<QWidget*()> shellPage);

  static QString tagFor(const Product& product);
  const Product& product() const { return _product; }

  // "$12.5000"
  static QString precioText(const Product& product);
  // " / $1.04 fracción" when sold by fractions (factor above 1), else empty.
  static QString fraccionText(const Product& product);
  // " - 10.0%" when there is a list discount, else empty.
  static QString descuentoText(const Product& product);

  // Adds the product to the registered order; "Orden" / "'<name>' agregado."
  // only once a line was really added.
  QCoro::Task<bool> addToOrder(Product product);
  // Other products of the class for the selected customer's price list.
  std::vector<Product> similarProducts() const;
  // Back one page; with nothing to go back to, the shell on its products tab.
  void handleBack();

 signals:
  void changed();

 private:
  Product _product;
  std::function<QWidget*()> _shellPage;
};

}  // namespace orders
