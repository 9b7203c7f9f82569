#pragma once

#include "pos/cart.h"

#include <QFrame>
#include <QString>

#include <optional>

class QComboBox;
class QToolButton;

namespace ui {
class MyText;
}

namespace pos {

// One line of the open sale on the cart screen: the product's picture, name,
// price row, stock row and size choice, then the line's controls. A card is
// built for one state of its product; later quantities, sizes and prices of
// the same line are shown in place, touching only the parts that changed.
class CartLineCard : public QFrame {
  Q_OBJECT
 public:
  // What the card shows beside the line itself.
  struct Look {
    QString priceText;     // "$" and the unit price, or "Calculando..."
    QString discountText;  // "- % " and the discount, or nothing
    bool canIncrease = false;
  };

  CartLineCard(const Cart& line, const Look& look, QWidget* parent = nullptr);

  // The line as shown now.
  const Cart& line() const { return _line; }
  // Whether `product` is the one the card was built for, unchanged: only then
  // may the card show a line of it in place.
  bool fits(const Product& product) const { return product == _line.product; }
  // Shows `line` (of the same product) with `look`.
  void present(const Cart& line, const Look& look);

 signals:
  void removeClicked();
  void increaseClicked();
  void decreaseClicked();
  // A size other than the line's was chosen.
  void sizeChosen(const QString& size);

 private:
  void _showIncrease(bool enabled);
  void _showDecrease(bool enabled);

  Cart _line;
  ui::MyText* _price = nullptr;
  ui::MyText* _discount = nullptr;
  ui::MyText* _quantity = nullptr;
  QComboBox* _size = nullptr;
  QToolButton* _increase = nullptr;
  QToolButton* _decrease = nullptr;
  std::optional<bool> _increaseShown;
  std::optional<bool> _decreaseShown;
};

}  // namespace pos
