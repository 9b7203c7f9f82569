#pragma once

#include "orders/order_controller.h"
#include "orders/order_screen_controller.h"

#include <QWidget>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace orders {

// How wide the order screen is laid out.
enum class OrderLayout { narrow, widePortrait, wideLandscape };

// One line of the order screen: the picture, the name, the price and its
// special price and discounts, the manual-discount and bonus fields while the
// company allows them, and the quantity controls with the line total. The
// fields keep what is typed in them; `refresh` redraws everything else. A
// field's text goes to the line at every change, or waits there, unfinished,
// until the field is finished; a text refused puts back, on the field and
// on the line, the one taken before the edit began.
class OrderLineCard : public QWidget {
  Q_OBJECT
 public:
  OrderLineCard(OrderController::LinePtr line, OrderController& order, OrderScreenController& screen,
                OrderLayout layout, bool permission, int index, QWidget* parent = nullptr);

  void refresh();
  const OrderController::LinePtr& line() const { return _line; }
  // Finishes the texts still being typed in the discount fields, as leaving
  // them does: false when one was refused (and put back).
  bool finishEdits();

  // The quantity dialog's first text: the exact quantity, shortest form (2.5, 3).
  static QString quantityText(double cantidad);
  // "Precio: $12.50 x 2.5 = $31.25"
  static QString priceText(const OrderLine& line);
  // The quantity dialog's content: the product, the "Cantidad" field holding
  // `text` (kept up to date with what is typed); Enter closes the dialog as
  // "Actualizar" does.
  static QWidget* quantityBody(const QString& descripcion, std::shared_ptr<QString> text);

 private:
  struct TypedField;
  QCoro::Task<void> editarCantidad();
  void takeEdits(QLineEdit* field, std::function<OrderScreenController::FieldText(const QString&, bool)> take);
  // Hands the field's text to the line when it is not the one taken; false
  // when refused (and put back).
  static bool hand(TypedField& typed, bool finished);
  QLineEdit* numberField(const QString& label, const QString& suffix, const QString& objectName, double value,
                         QLayout* into);

  OrderController::LinePtr _line;
  OrderController& _order;
  OrderScreenController& _screen;
  OrderLayout _layout;
  bool _permission;
  QVBoxLayout* _prices = nullptr;
  QVBoxLayout* _discountTotal = nullptr;
  QHBoxLayout* _quantityBox = nullptr;
  QVBoxLayout* _total = nullptr;
  std::vector<std::shared_ptr<TypedField>> _typed;
};

}  // namespace orders
