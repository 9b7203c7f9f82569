#pragma once

#include "db/tables/clientes.h"
#include "db/tables/ordenes.h"
#include "db/tables/ordenes1.h"
#include "orders/linea_detalle.h"

#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}

namespace orders {

// The status chip of an order by its status text (compared upper-cased).
struct EstadoOrden {
  QString texto;
  QString descripcion;
  QColor color;
  static EstadoOrden of(const QString& estado);
};

// The read-only view of one stored order: header, customer and its terms,
// notes, lines and totals. The totals are those of the stored lines, so the
// view, the dashboard and the upload show one amount.
class OrdenDetailController : public QObject {
  Q_OBJECT
 public:
  OrdenDetailController(qint64 localId, QString empresaId, QString estado);

  QCoro::Task<void> loadOrdenDetail(std::shared_ptr<db::AppDatabase> database);

  static QString formatCurrency(double value);  // "$1,234,567.89"
  static QString formatDate(const QDateTime& date);  // "07/03/2025"
  // The number as the title shows it: padded with "0" to six characters.
  QString numeroOrden() const;

  qint64 localId() const { return _localId; }
  const QString& empresaId() const { return _empresaId; }
  EstadoOrden estado() const { return EstadoOrden::of(_estado); }
  bool isLoading() const { return _isLoading; }
  const std::optional<QString>& error() const { return _error; }
  const std::optional<db::Ordene>& orden() const { return _orden; }
  const std::vector<db::Ordenes1Data>& lineas() const { return _lineas; }
  const std::optional<db::Cliente>& cliente() const { return _cliente; }
  const QMap<QString, QString>& nombresProductos() const { return _nombresProductos; }
  const std::optional<QString>& terminoDescripcion() const { return _terminoDescripcion; }
  const std::optional<QString>& tipoPrecioDescripcion() const { return _tipoPrecioDescripcion; }
  const std::optional<QDateTime>& fechaVencimiento() const { return _fechaVencimiento; }
  double subtotal() const { return _subtotal; }
  double descuento() const { return _descuento; }
  double impuestos() const { return _impuestos; }
  double total() const { return _total; }

 signals:
  void changed();

 private:
  void readCustomer(db::AppDatabase& database);
  void calculateTotals();

  qint64 _localId;
  QString _empresaId;
  QString _estado;
  bool _isLoading = true;
  std::optional<QString> _error;
  std::optional<db::Ordene> _orden;
  std::vector<db::Ordenes1Data> _lineas;
  std::optional<db::Cliente> _cliente;
  QMap<QString, QString> _nombresProductos;
  std::optional<QString> _terminoDescripcion;
  std::optional<QString> _tipoPrecioDescripcion;
  std::optional<QDateTime> _fechaVencimiento;
  double _subtotal = 0;
  double _descuento = 0;
  double _impuestos = 0;
  double _total = 0;
};

}  // namespace orders
