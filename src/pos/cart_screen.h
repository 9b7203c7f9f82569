#pragma once

#include "pos/saved_cart_flow.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace ui {
class MyText;
}

namespace pos {

class CartController;
class CartLineCard;
struct Cart;

// The cart tab: the open sale's lines as cards with their controls, the
// barcode field, the billing summary and "Pagar"; a menu parks the cart,
// takes one back or saves a quote. It holds no sale data: on every change of
// the permanent cart controller it shows the controller's lines and totals
// again, in place: the card of a changed line is updated, a new line gets a
// new card, a removed line loses its card, and the cards, the billing and
// "Pagar" are built afresh only when the cart turns empty or stops being so.
class CartScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CartScreen(QWidget* parent = nullptr);

  // The title: "Venta (<till>) · v<version> (<build>)".
  QString title() const;

  // Runs the barcode field's submission (also what Enter does).
  void submitBarcode();

  // The menu's three actions.
  void guardarCarrito(bool proforma);
  void recuperarCarrito();

 private:
  // Shows the controller's state: in place while the cart keeps lines.
  void showCart();
  void rebuild();
  QWidget* buildCartList();
  CartLineCard* buildLineCard(const Cart& line);
  void showLines(const std::vector<Cart>& carts);
  QWidget* buildBilling();
  void showBilling();
  QWidget* buildPayButton();
  void openProforma(qint64 id);
  // Runs a step of the controller; a failure is logged and noticed.
  template <class F>
  void guarded(const char* operation, F&& step);

  CartController& _controller;
  PrompterSavedCartDialogs _dialogs;
  QString _cajaDescripcion;
  QString _appVersion;
  QLabel* _title = nullptr;
  QLineEdit* _barcodeField = nullptr;
  QWidget* _loading = nullptr;
  QWidget* _content = nullptr;
  QVBoxLayout* _contentLayout = nullptr;
  QPointer<QWidget> _dynamic;
  bool _showsEmpty = true;
  // The cards in the order shown, and their list; the billing's amounts.
  std::vector<CartLineCard*> _cards;
  QVBoxLayout* _listLayout = nullptr;
  struct BillingAmounts {
    ui::MyText* articles = nullptr;
    ui::MyText* subtotal = nullptr;
    ui::MyText* descuento = nullptr;
    ui::MyText* iva = nullptr;
    ui::MyText* total = nullptr;
  } _billing;
};

}  // namespace pos
