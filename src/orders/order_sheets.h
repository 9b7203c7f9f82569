#pragma once

#include <QString>
#include <QWidget>

#include <qcorotask.h>

#include <memory>

class QPlainTextEdit;
class QVBoxLayout;

namespace orders {

class OrderController;
class ProductsFlowController;

// The notes sheet of the order screen: "Notas de la orden" with "Guardar" and
// a four-line field holding the notes as they were when it opened. Only
// "Guardar" stores what the field holds.
class NotesSheet : public QWidget {
  Q_OBJECT
 public:
  NotesSheet(const QString& notas, QWidget* parent = nullptr);
  QPlainTextEdit* field() const { return _field; }

 signals:
  void saved(const QString& text);

 private:
  QPlainTextEdit* _field;
};

// Where the order is delivered: "Cargar direcciones", the customer's extra
// delivery points (the main address is never offered), and the chosen one or
// "Se usará la dirección principal del cliente". It follows the order. In the
// sheet (`compact` false) a tap on a point chooses it and closes the sheet;
// in the order screen's section (`compact` true) the section stays and shows
// the choice. While disabled it keeps what it shows.
class DeliveryPoints : public QWidget {
  Q_OBJECT
 public:
  DeliveryPoints(OrderController& order, ProductsFlowController& flow, bool compact, QWidget* parent = nullptr);

 signals:
  // A point was chosen from the sheet.
  void chosen();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();

  OrderController& _order;
  ProductsFlowController& _flow;
  bool _compact;
  bool _behind = false;  // the order changed while disabled
  QVBoxLayout* _column;
};

// The delivery-point sheet's content: a header with a close button over the points.
QWidget* direccionesSheet(OrderController& order, ProductsFlowController& flow);

// Opens the notes sheet; "Guardar" stores the notes in the order.
QCoro::Task<void> showNotasModal(OrderController& order);
// Opens the delivery-point sheet.
QCoro::Task<void> showDireccionesModal(OrderController& order, ProductsFlowController& flow);
// The delivery-point section of wide windows: a card headed "Puntos de entrega".
QWidget* direccionSection(OrderController& order, ProductsFlowController& flow);

}  // namespace orders
