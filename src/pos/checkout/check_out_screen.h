#pragma once

#include "platform/navigator.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {
class SlidingPages;
}

namespace pos {

class CheckOutController;
class CheckoutState;

// "Finalizar venta": the three-page checkout (customer, payment,
// confirmation) over the open sale. Back navigation is refused while a
// commit runs or after one has run; "Regresar al carrito" always leaves.
class CheckOutScreen : public QWidget, public platform::BackGuard {
  Q_OBJECT
 public:
  explicit CheckOutScreen(QWidget* parent = nullptr);
  ~CheckOutScreen() override;

  CheckOutController& controller() { return *_controller; }
  CheckoutState& state() { return *_state; }

  QCoro::Task<bool> mayPop() override;

 private:
  void rebuild();
  QWidget* buildTabs();
  QWidget* shippingInfo();
  QWidget* paymentInfo();
  QWidget* placedInfo();
  QCoro::Task<void> showNuevoClienteForm();
  QCoro::Task<void> showAddPagoDialog();
  void pagar();

  std::shared_ptr<CheckOutController> _controller;
  CheckoutState* _state = nullptr;
  QWidget* _back = nullptr;
  QVBoxLayout* _tabsHolder = nullptr;
  QWidget* _tabs = nullptr;
  ui::SlidingPages* _pages = nullptr;
  QLineEdit* _search = nullptr;
  QLineEdit* _cashField = nullptr;
  QString _cashText;  // the last text of "Valor efectivo" taken as the cash
  bool _commaRuleSaid = false;  // a comma taken for the point is told once
  QLineEdit* _changeField = nullptr;
  QPushButton* _addPago = nullptr;
  QVBoxLayout* _customerBody = nullptr;
  QWidget* _customerContent = nullptr;
  QVBoxLayout* _paymentBody = nullptr;
  QWidget* _paymentContent = nullptr;
};

}  // namespace pos
