#pragma once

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

  // The quantity dialog's text: a finite number above 0 becomes the line's
  // quantity, priced by its quantity range at once; anything else shows
  // "❌ Cantidad inválida. Debe ser un número mayor a 0." and changes nothing.
  QCoro::Task<bool> procesarCambioCantidad(QString text, OrderController::LinePtr line);

  // Saves the order for the selected customer; on success refreshes the
  // dashboard, shows the total, empties the order and the customer choice
  // and closes the order screen (only when it is still the page on top).
  QCoro::Task<bool> guardarOrden();
  bool isSaving() const { return _saving; }

  const std::optional<QString>& terminoDescripcion() const { return _terminoDescripcion; }
  const std::optional<QDateTime>& fechaVencimiento() const { return _fechaVencimiento; }
  const std::optional<QString>& tipoPrecioDescripcion() const { return _tipoPrecioDescripcion; }

 signals:
  void changed();

 private:
  QString descripcionTipoPrecio(const QString& code, const QString& empresa);
  static void notify(const QString& text, const QColor& color, int durationMs);

  OrderController& _order;
  ProductsFlowController& _flow;
  QPointer<QWidget> _page;
  bool _saving = false;
  std::optional<QString> _terminoDescripcion;
  std::optional<QDateTime> _fechaVencimiento;
  std::optional<QString> _tipoPrecioDescripcion;
};

}  // namespace orders
