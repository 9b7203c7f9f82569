#pragma once

#include "pos/saved_cart_flow.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace pos {

class CartController;
struct Cart;

// The cart tab: the open sale's lines as cards with their controls, the
// barcode field, the billing summary and "Pagar"; a menu parks the cart,
// takes one back or saves a quote. It holds no sale data: it rebuilds from
// the permanent cart controller on every change.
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
  void rebuild();
  QWidget* buildCartList();
  QWidget* buildLineCard(const Cart& line);
  QWidget* buildBilling();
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
};

}  // namespace pos
