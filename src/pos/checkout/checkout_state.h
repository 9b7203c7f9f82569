#pragma once

#include "pos/checkout/payment_check.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pos {

class CartController;
class CheckOutController;

// What the checkout screen holds between its pages: the customer search and
// choice, the payment forms and entries, cash, change and total, and the
// commit with its ticket. The screen draws it and rebuilds on changed().
class CheckoutState : public QObject {
  Q_OBJECT
 public:
  CheckoutState(CartController& cart, CheckOutController& controller, QObject* parent = nullptr);

  // ---- Customer ----
  const std::vector<QVariantMap>& searchResults() const { return _searchResults; }
  bool searching() const { return _searching; }
  const std::optional<QVariantMap>& selectedCliente() const { return _selectedCliente; }
  // A change of the search box: two characters or more run a search.
  void onSearchClienteChanged(const QString& text);
  void pickSearchRow(int index);
  void pickCard(int index);
  // The new-customer form's result: written to `clientes` and chosen.
  void acceptNewCustomer(const QVariantMap& customer);

  // ---- Payments ----
  const std::vector<std::pair<QString, QString>>& formasPago() const { return _formasPago; }
  const std::vector<PaymentEntry>& pagos() const { return _pagos; }
  double cash() const { return _cash; }
  double change() const { return _change; }
  double total() const { return _total; }
  std::optional<int> selectedPago() const { return _selectedPago; }
  bool processing() const { return _processing; }
  PaymentCheck check() const { return PaymentCheck::evaluate(_total, _pagos, _cash); }
  bool canPay() const { return check().valid && !_processing; }

  void cargarFormasPago();
  // Reloads the open sale and its total (surcharge included).
  void cargarTotalCarrito();
  // The typed cash (already filtered); recomputes the change. An amount
  // beyond the typed-amount bound is refused (false) and the cash stays.
  bool setCash(double cash);
  // Chooses a form in the add dialog: its surcharge applies to the sale at
  // once. False when it could not (the error is shown; the sale is as it was).
  bool chooseForm(const QString& codigo);
  // "Agregar": the refusal's notice text, or none when added (or no form chosen).
  std::optional<QString> addPago(const std::optional<QString>& codigo, const QString& amountText);
  double pending() const { return PaymentCheck::pending(_total, _cash, _pagos); }
  void selectPago(int index);
  // Removes an entry; when the sale cannot be repriced the error is shown and
  // the entry stays.
  void eliminarPago(int index);

  // ---- Commit ----
  // Commits the sale, prints its ticket and shows the confirmation page.
  // From the commit on, the payments no longer change: every payment action
  // above does nothing, so nothing can reopen a sale from the cart just sold.
  QCoro::Task<void> finalizarPagoYGuardar();

 signals:
  void changed();
  // The cash and change fields are to be emptied.
  void cashCleared();

 private:
  // Reprices the open sale (`reprice`) and reloads the total as one step of
  // the cart: a failure anywhere, the reload included, leaves the stored
  // sale, the cart and this page as they were, and goes on to the caller.
  void _repriceAndReload(const std::function<void()>& reprice);
  void _notify() { emit changed(); }
  // Runs a step that reads or writes the sale; a failure is logged and shown
  // after `notice`, and gives false.
  template <class F>
  bool _guarded(const char* notice, F&& step);

  CartController& _cart;
  QPointer<CheckOutController> _controller;
  std::vector<QVariantMap> _searchResults;
  bool _searching = false;
  std::optional<QVariantMap> _selectedCliente;
  std::vector<std::pair<QString, QString>> _formasPago;
  std::vector<PaymentEntry> _pagos;
  double _cash = 0.0;
  double _change = 0.0;
  double _total = 0.0;
  std::optional<int> _selectedPago;
  bool _processing = false;
};

}  // namespace pos
