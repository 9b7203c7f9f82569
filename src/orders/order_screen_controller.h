#pragma once

#include "orders/cliente_info.h"
#include "orders/order_controller.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <qcorotask.h>

#include <optional>

namespace orders {

class ProductsFlowController;

// The order screen's own state around the order model: the customer's term,
// due date and price-type descriptions, the typed quantity, and the save
// with its notices, list refresh, clearing and leaving the screen. The
// lines, totals, notes and delivery points stay in the order model.
class OrderScreenController : public QObject {
  Q_OBJECT
 public:
  // `page`: the order screen, the page that a successful save closes.
  OrderScreenController(OrderController& order, ProductsFlowController& flow, QWidget* page = nullptr);

  // The opening: the discount permission and, with a customer selected, its
  // tax data, descriptions and delivery points.
  QCoro::Task<void> open();
  // "Orden actual (<name>)": the session's trade name, legal name or "Empresa".
  static QString empresaNombre();

  // The quantity dialog's text: a number above 0 within the typed-amount
  // bound (pos::TypedAmount) becomes the line's quantity, priced by its
  // quantity range at once. Anything else changes nothing and says the rule
  // it broke: "❌ Cantidad inválida. Escriba los decimales con punto, sin
  // comas (10.5)." for a number written with a comma, "… Debe ser un número
  // mayor a 0." for no number or none above 0, "… no mayor a
  // 999,999,999.99." beyond the bound, and "… El descuento total de la línea
  // no puede pasar de 100%." for one the order model refuses (fewer units
  // than its bonus takes).
  QCoro::Task<bool> procesarCambioCantidad(QString text, OrderController::LinePtr line);
  // The − and + buttons of a line: one unit less (the line goes at 0) or
  // more, refused as a typed quantity past 100 % is.
  QCoro::Task<bool> dec(OrderController::LinePtr line);
  QCoro::Task<bool> inc(OrderController::LinePtr line);

  // What a discount field's text did to its line.
  enum class FieldText {
    taken,       // the line holds it
    unfinished,  // no number the line takes yet ("-", ".", "10,", "5%"): the line keeps what it had
    refused,     // said in words; the field goes back to the text taken before the edit began
  };
  // The manual-discount and bonus fields' texts, at every change and, with
  // `finished`, when the field is finished (Enter, the focus leaving it, the
  // order being saved). An empty field is 0. A number from 0 up is taken,
  // but for a bonus beyond the typed-amount bound and either one that takes
  // the line's total discount past 100 %: those are refused at once. Any
  // other text is unfinished while it is typed and refused once finished. A
  // refusal says the rule in the field's words ("❌ Bonificación inválida.
  // …", "❌ Descuento inválido. …": commas, below 0 or no number, beyond the
  // bound, past 100 %).
  FieldText procesarDescuentoManual(const QString& text, const OrderController::LinePtr& line, bool finished = false);
  FieldText procesarBonificacion(const QString& text, const OrderController::LinePtr& line, bool finished = false);

  // Saves the order for the selected customer. On success it shows the
  // total at once, empties the order and the customer choice for the next
  // order, lets the dashboard list it again and then closes the order screen
  // (only when it is still the page on top). One save per screen: from the
  // first tap the screen is closed to edits and saves, until it leaves or a
  // save that stored nothing gives it back.
  QCoro::Task<bool> guardarOrden();
  // The save runs (its progress dialog shows).
  bool isSaving() const { return _state == SaveState::saving; }
  // The order was stored; the screen waits to leave.
  bool isSaved() const { return _state == SaveState::saved; }
  // Closed to edits and saves: while the save runs and once it stored the order.
  bool isClosed() const { return _state != SaveState::open; }

  const std::optional<QString>& terminoDescripcion() const { return _terminoDescripcion; }
  const std::optional<QDateTime>& fechaVencimiento() const { return _fechaVencimiento; }
  const std::optional<QString>& tipoPrecioDescripcion() const { return _tipoPrecioDescripcion; }

 signals:
  void changed();

 private:
  enum class SaveState { open, saving, saved };
  enum class DiscountField { manual, bonus };

  FieldText procesarDescuento(DiscountField field, const QString& text, const OrderController::LinePtr& line,
                              bool finished);
  // A change of quantity by the order model, its refusal said in words.
  QCoro::Task<bool> cantidadTold(QCoro::Task<bool> changing);

  // The customer's tax data, term and price-type descriptions. False when
  // the screen, the session's company or the customer choice moved on
  // meanwhile (nothing more is read then).
  QCoro::Task<bool> loadCliente(ClienteInfo cliente);
  // The flow's chosen customer read again (a synchronisation cycle stored
  // customers): the open order shows its new record.
  void onFlowChanged();
  QCoro::Task<void> refreshCliente(ClienteInfo cliente);
  QString descripcionTipoPrecio(const QString& code, const QString& empresa);
  static void notify(const QString& text, const QColor& color, int durationMs);
  void setState(SaveState state);

  OrderController& _order;
  ProductsFlowController& _flow;
  QPointer<QWidget> _page;
  SaveState _state = SaveState::open;
  std::optional<QString> _terminoDescripcion;
  std::optional<QDateTime> _fechaVencimiento;
  std::optional<QString> _tipoPrecioDescripcion;
  std::optional<ClienteInfo> _cliente;  // the customer whose data the screen loaded last
};

}  // namespace orders
