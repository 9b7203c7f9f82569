#pragma once

#include "orders/delivery_point.h"
#include "orders/order_line.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}
namespace backend {
class ApiService;
}

namespace orders {

// Summary of the order for the order screen.
struct OrdenInfo {
  int totalItems = 0;  // lines, not units
  double subtotal = 0;
  double descuento = 0;
  double stotal = 0;
  double impuesto = 0;
  double total = 0;
  QString notas;
  std::optional<DeliveryPoint> direccionSeleccionada;
};

// The one order being taken on this device: its lines and their pricing,
// the customer's tax data and delivery points, and its saving into
// `ordenes`/`ordenes1`. It lives in memory only until it is saved; it is
// registered in the service locator by type (no tag) for the whole run, so it
// outlives the order and products screens and the shell. When the session
// leaves its company (a company switch, a logout) the order is emptied.
// Emits `changed()` after every change the screens show.
class OrderController : public QObject {
  Q_OBJECT
 public:
  using LinePtr = std::shared_ptr<OrderLine>;

  OrderController();

  // The controller registered without a tag, registering a new one (for the
  // whole run) when none is.
  static OrderController& registered();

  void setDb(std::shared_ptr<db::AppDatabase> database) { _db = std::move(database); }
  void setApiService(std::shared_ptr<backend::ApiService> api) { _apiService = std::move(api); }
  const std::shared_ptr<db::AppDatabase>& db() const { return _db; }
  const std::shared_ptr<backend::ApiService>& apiService() const { return _apiService; }

  // ---- Lines and pricing ----
  // Adds the product, or one more unit of its line (as inc, refused as it
  // is), then prices the line by quantity range. True when a line was added
  // or raised.
  QCoro::Task<bool> addProductToOrder(Product product);
  // One unit more, as setCantidad.
  QCoro::Task<bool> inc(LinePtr line);
  // One unit less, as setCantidad; the line is removed when its quantity is
  // no longer above 0.
  QCoro::Task<bool> dec(LinePtr line);
  // Removes every line of the product's code.
  void removeProductFromOrder(const Product& product);
  // Sets the line's quantity (the quantity typed in the order screen, or one
  // unit more or less) and prices the line by its quantity range at once. A
  // quantity that would take the line's total discount past 100 % (fewer
  // units under the same bonus, or a range with a larger discount) is
  // refused: false, and the line stays as it was.
  QCoro::Task<bool> setCantidad(LinePtr line, double cantidad);
  // Bonus units and manual discount; ignored without the discount permission.
  QCoro::Task<void> editarBonificacion(LinePtr line, double value);
  QCoro::Task<void> editarDescuentoManual(LinePtr line, double value);
  // Whether the company's `parametros` row allows discounts and bonuses ("S").
  QCoro::Task<void> verificarPermisosDescuentos();
  bool permisosDescuentos() const { return _permisosDescuentos; }
  void setNotas(const QString& text);
  const QString& notas() const { return _notas; }
  // Empties the order and the customer data; the permission and services stay.
  void clearOrder();

  // A copy of the lines in the order they were first added.
  std::vector<LinePtr> lines() const { return _lines; }
  double subtotal() const;
  double descuento() const;
  double stotal() const;
  double impuesto() const;
  double total() const;
  OrdenInfo getOrdenInfo() const;

  // Console listing of the product's quantity ranges; reads only.
  QCoro::Task<void> insertarDatosPruebaPrecios2(QString producto);

  // ---- Customer data and delivery points ----
  // Loads the customer's tax code and rate and gives the rate to every line.
  QCoro::Task<void> cargarInfoCliente(QString idt);
  // Reloads the tax data of the products flow's selected customer while the
  // rate is 0; once per customer and order.
  QCoro::Task<void> verificarYCargarCliente();
  // Rebuilds the delivery points from the customer's rows and clears the choice.
  QCoro::Task<void> cargarDirecciones(QString idt);
  const std::vector<DeliveryPoint>& direcciones() const { return _direcciones; }
  std::vector<DeliveryPoint> direccionesAlternativas() const;
  void seleccionarDireccion(const DeliveryPoint& point);
  const std::optional<DeliveryPoint>& direccionSeleccionada() const { return _direccionSeleccionada; }
  const std::optional<QString>& clienteSeleccionadoId() const { return _clienteSeleccionadoId; }
  const std::optional<QString>& impuestoCliente() const { return _impuestoCliente; }
  double porcentajeImpuestoCliente() const { return _porcentajeImpuestoCliente; }

  // ---- Saving ----
  // Checks the salesperson with the back end and the local user row, then
  // writes the header and its lines in one transaction with state "P".
  // `cliente`: the customer's `idt`; `direccion`: the delivery point used
  // when no extra address is chosen. True when stored; never raises. A save
  // started while another runs is refused (false), so one tap never stores
  // an order twice.
  QCoro::Task<bool> guardarOrden(QString cliente, std::optional<QString> direccion);
  bool isSaving() const { return _saving; }

 signals:
  void changed();

 private:
  QCoro::Task<void> aplicarPreciosEspeciales(LinePtr line);
  QCoro::Task<bool> vendedorAccepted();
  std::optional<QString> localVendedor();
  bool writeOrder(const QString& company, const QString& cliente, const std::optional<QString>& direccion,
                  const QString& vendedor);
  void removeLine(const LinePtr& line);
  // The permission, logging `deniedLine` without it.
  bool mayEditDiscounts(const char* deniedLine);
  static void showError(const QString& title, const QString& message);

  std::vector<LinePtr> _lines;
  std::shared_ptr<db::AppDatabase> _db;
  std::shared_ptr<backend::ApiService> _apiService;
  std::optional<QString> _clienteSeleccionadoId;
  std::optional<QString> _impuestoCliente;
  double _porcentajeImpuestoCliente = 0;
  bool _permisosDescuentos = false;
  QString _notas;
  std::vector<DeliveryPoint> _direcciones;
  std::optional<DeliveryPoint> _direccionSeleccionada;
  std::optional<QString> _reloadTriedFor;  // bounds verificarYCargarCliente
  bool _saving = false;
};

}  // namespace orders
