#include "pos/checkout/checkout_state.h"

#include "db/app_database.h"
#include "db/disk_full.h"
#include "platform/log.h"
#include "pos/cart_controller.h"
#include "pos/checkout/check_out_controller.h"
#include "pos/checkout/customer_book.h"
#include "pos/checkout/sale_commit.h"
#include "pos/money.h"
#include "pos/pos_notices.h"
#include "pos/sale_session.h"
#include "pos/typed_amount.h"
#include "printing/ticket_service.h"

#include <cmath>

namespace pos {

namespace {

void footNotice(const QString& message, int durationMs = 3000) { showNotice(QString(), message, durationMs); }

}  // namespace

CheckoutState::CheckoutState(CartController& cart, CheckOutController& controller, QObject* parent)
    : QObject(parent), _cart(cart), _controller(&controller) {}

template <class F>
bool CheckoutState::_guarded(const char* notice, F&& step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("CheckOutScreen error: ") + QString::fromUtf8(e.what()));
    footNotice(QString::fromUtf8(notice) + QString::fromUtf8(e.what()));
    return false;
  }
}

// ---- Customer ----

void CheckoutState::onSearchClienteChanged(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.size() < 2) {
    _searchResults.clear();
    _notify();
    return;
  }
  _searching = true;
  _searchResults.clear();
  _notify();
  try {
    _searchResults = CustomerBook::buscar(_cart.db(), SaleSession::empresa(), trimmed);
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("CheckOutScreen._buscarCliente error: ") + QString::fromUtf8(e.what()));
  }
  _searching = false;
  _notify();
}

void CheckoutState::pickSearchRow(int index) {
  if (index < 0 || index >= int(_searchResults.size())) return;
  const QVariantMap row = _searchResults[size_t(index)];
  const ShippingAddress card = ShippingAddress::fromSearchRow(row);
  _selectedCliente = row;
  _controller->setSelectedAddress(card);
  _controller->setAddresses({card});
  _searchResults.clear();
  _notify();
  _controller->notify();
}

void CheckoutState::pickCard(int index) {
  const auto& cards = _controller->addresses();
  if (index < 0 || index >= int(cards.size())) return;
  _controller->setSelectedAddress(cards[size_t(index)]);
  _selectedCliente.reset();
  _notify();
  _controller->notify();
}

void CheckoutState::acceptNewCustomer(const QVariantMap& customer) {
  const QVariant idt = customer.value(QStringLiteral("idt"));
  if (!idt.isValid() || idt.isNull()) return;
  try {
    CustomerBook::guardarNuevo(_cart.db(), customer);
  } catch (const std::exception& e) {
    // Not chosen: a sale must not name a customer that was never stored.
    platform::logLine(QStringLiteral("CheckOutScreen._showNuevoClienteForm error: ") + QString::fromUtf8(e.what()));
    footNotice(QStringLiteral("No se pudo guardar el cliente: ") + QString::fromUtf8(e.what()));
    return;
  }
  // The new customer's card alone, chosen.
  const ShippingAddress card = ShippingAddress::fromNewCustomer(customer);
  _selectedCliente = customer;
  _controller->setSelectedAddress(card);
  _controller->setAddresses({card});
  _searchResults.clear();
  _notify();
  _controller->notify();
}

// ---- Payments ----

void CheckoutState::cargarFormasPago() {
  db::AppDatabase& database = _cart.db();
  const auto& fp = database.formasPago();
  _formasPago.clear();
  for (const db::FormasPagoData& f :
       database.select(fp).where(fp.empresaId.eq(SaleSession::empresa()) && fp.estado.eq(QStringLiteral("A"))).get()) {
    _formasPago.emplace_back(f.codigo, f.descripcion);
  }
  _notify();
}

void CheckoutState::cargarTotalCarrito() {
  _cart.fetchData();
  _total = _cart._calculateFromDbOrCart();
  _notify();
}

// The reload runs inside the step of the change: when it fails, the change
// is rolled back with it, and the page, which keeps its total, form and
// entries, still shows the sale as it is stored.
void CheckoutState::_repriceAndReload(const std::function<void()>& reprice) {
  double total = _total;
  _cart.asOneStep([&] {
    reprice();
    _cart.fetchData();
    total = _cart._calculateFromDbOrCart();
  });
  _total = total;
  _change = PaymentCheck::change(_total, _pagos, _cash);
  _notify();
}

bool CheckoutState::setCash(double cash) {
  if (_processing || !TypedAmount::fits(cash)) return false;
  _cash = cash;
  _change = PaymentCheck::change(_total, _pagos, _cash);
  _notify();
  return true;
}

bool CheckoutState::chooseForm(const QString& codigo) {
  if (_processing) return false;
  return _guarded("No se pudo aplicar la forma de pago: ",
                  [&] { _repriceAndReload([&] { _cart.seleccionarFormaPago(codigo); }); });
}

std::optional<QString> CheckoutState::addPago(const std::optional<QString>& codigo, const QString& amountText) {
  if (_processing) return std::nullopt;
  // Taken in cents as it is added: the entry's "Valor", the page's sums, the
  // commit's checks and its payment row all see the same amount.
  const double typed = PaymentCheck::parseAmount(amountText);
  if (!TypedAmount::fits(typed)) return TypedAmount::refusal();
  const double v = Money::roundCents(typed);
  const double p = pending();
  if (!(v > 0 && !PaymentCheck::beyond(Money::cents(v), Money::cents(p)))) {
    return QStringLiteral("El valor debe ser mayor a cero y no mayor al saldo pendiente ($") +
           Money::toStringAsFixed(p, 2) + QStringLiteral(").");
  }
  if (!codigo || amountText.trimmed().isEmpty()) return std::nullopt;
  QString descripcion;
  for (const auto& [c, d] : _formasPago) {
    if (c == *codigo) descripcion = d;
  }
  _pagos.push_back({*codigo, descripcion, v});
  _guarded("No se pudo actualizar el total: ", [&] { _repriceAndReload([] {}); });
  return std::nullopt;
}

void CheckoutState::selectPago(int index) {
  if (_processing || index < 0 || index >= int(_pagos.size())) return;
  const double x = _cash;
  _cash = 0;
  _change = 0;
  emit cashCleared();
  _notify();
  if (x > 0) {
    footNotice(QStringLiteral("Se recalculó el recargo: vuelva a ingresar el valor en efectivo ($") +
               Money::toStringAsFixed(x, 2) + QStringLiteral(")."));
  }
  try {
    _repriceAndReload([&] { _cart.seleccionarFormaPago(_pagos[size_t(index)].codigo); });
    _selectedPago = index;
    _notify();
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("Error al seleccionar forma de pago: ") + QString::fromUtf8(e.what()));
  }
}

void CheckoutState::eliminarPago(int index) {
  if (_processing || index < 0 || index >= int(_pagos.size())) return;
  const PaymentEntry removed = _pagos[size_t(index)];
  _pagos.erase(_pagos.begin() + index);
  _notify();
  bool left = false;
  for (const PaymentEntry& p : _pagos) left = left || p.codigo == removed.codigo;
  const bool done = _guarded("No se pudo eliminar el pago: ", [&] {
    _repriceAndReload([&] {
      if (!left) _cart.clearRecargo();
    });
  });
  if (done) return;
  // The sale keeps its surcharge, so the entry that goes with it stays.
  _pagos.insert(_pagos.begin() + index, removed);
  _notify();
}


// ---- Commit ----

QCoro::Task<void> CheckoutState::finalizarPagoYGuardar() {
  if (_processing) co_return;
  _processing = true;
  _notify();

  SaleCommit::Outcome outcome;
  try {
    // The total the sale is closed with is the one stored now, not the one
    // last shown, should the sale have changed since.
    cargarTotalCarrito();
    outcome = SaleCommit::commit(_cart, {.pagos = _pagos, .cash = _cash, .total = _total, .cliente = _selectedCliente});
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("CheckOutScreen._finalizarPagoYGuardar error: ") + QString::fromUtf8(e.what()));
    // A full disk is told in words; any other failure with its own text.
    const QString failed = QStringLiteral("No se pudo guardar la venta");
    footNotice(db::isDiskFull(e) ? db::diskFullMessage(failed) : failed + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    _processing = false;
    _notify();
    co_return;
  }
  if (outcome.result == SaleCommit::Result::refused) {
    footNotice(outcome.message);
    _processing = false;
    _notify();
    co_return;
  }
  if (outcome.result == SaleCommit::Result::noOpenSale) {
    // Nothing was sold: the cart is reloaded and the cashier stays on the page.
    footNotice(outcome.message, 4000);
    _cart.fetchData();
    _processing = false;
    _notify();
    co_return;
  }
  // The lines just sold leave the cart before anything can wait: nothing may
  // write them into a new open sale while the ticket prints.
  _change = outcome.change;
  if (_controller) _controller->markSaleCommitted();
  _cart.clearCart();
  _guarded("No se pudo recargar el carrito: ", [&] { _cart.fetchData(); });
  _notify();
  if (PaymentCheck::beyond(std::abs(Money::cents(outcome.imbalance)), 0)) {
    footNotice(QStringLiteral("Advertencia: la venta quedó descuadrada en $") +
               Money::toStringAsFixed(outcome.imbalance, 2) + QStringLiteral(". Verifique las formas de pago."));
  }

  // The ticket; the sale stays committed whatever the printer does.
  QPointer<CheckoutState> self(this);
  try {
    printing::TicketService service;
    db::AppDatabase& database = _cart.db();
    auto loading = service.loadPrinterParams(database);
    const printing::PrinterParams params = co_await std::move(loading);
    auto job = service.printVentaById(outcome.caja, database, params.destination, params.paper, params.port,
                                      params.saveRendered, params.templateIsAsset, params.templatePath,
                                      outcome.ventaId);
    const printing::PrintResult result = co_await std::move(job);
    if (result.ok) {
      footNotice(result.message.isEmpty() ? QStringLiteral("Ticket impreso correctamente") : result.message);
    } else {
      footNotice(QStringLiteral("Error al imprimir: ") +
                 (result.message.isEmpty() ? QStringLiteral("desconocido") : result.message));
    }
  } catch (const std::exception& e) {
    footNotice(QStringLiteral("Excepción imprimiendo ticket: ") + QString::fromUtf8(e.what()));
  }

  if (self && _controller) _controller->showConfirmation();
}

}  // namespace pos
