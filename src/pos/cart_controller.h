#pragma once

#include "db/tables/cajas.h"
#include "pos/cart.h"
#include "pos/line_pricing.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace db {
class AppDatabase;
}

namespace pos {

// The cashier's one open sale: the `ventasp` header with status "A" of the
// session's company, till and login, its `ventasp1` lines, and the same lines
// in memory (`carts`). Every change of the lines is written at once, so the
// sale survives a restart.
//
// Every operation runs to its end on the UI thread without waiting, so two
// operations never interleave: finding or creating the open sale, numbering a
// line and writing the lines are each one uninterrupted step, and the writes
// of one operation run in one transaction. An operation that fails leaves the
// in-memory sale as it left the stored one: as it was before (`asOneStep`).
class CartController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "cart_controller";
  // The page name under which start-up registers the checkout screen's factory.
  static constexpr const char* kCheckoutPage = "check_out";

  explicit CartController(db::AppDatabase& database, QObject* parent = nullptr);
  ~CartController() override;

  // The controller registered under "cart_controller"; when there is none, a
  // new one over the registered database, registered for the whole run.
  static CartController& instance();

  // Called by the service locator at registration.
  void onStart() { onInit(); }
  // Loads the open sale (a failure is logged and leaves `isLoading` true),
  // then starts the animations.
  void onInit();
  void onClose();

  db::AppDatabase& db() const { return _db; }
  bool isLoading() const { return _isLoading; }
  // Absent until the first load.
  const std::optional<std::vector<Cart>>& carts() const { return _carts; }
  double subtotalVenta() const { return _totals.subtotalVenta; }
  double ivaVenta() const { return _totals.ivaVenta; }
  double descuentoVenta() const { return _totals.descuentoVenta; }
  double totalVenta() const { return _totals.totalVenta; }
  // The pay button's icon offset, (0, 0) to (15, 0) over one second.
  QVariantAnimation* animation() const { return _animation; }
  // The cart's fade-in, 0.0 to 1.0 over two seconds.
  QVariantAnimation* fadeAnimation() const { return _fadeAnimation; }
  std::optional<qint64> activeVentaId() const { return _activeVentaId; }
  std::optional<QString> cajaCodigo() const { return _cajaCodigo; }
  double recargoPorcentaje() const { return _recargoPorcentaje; }

  // ---- The open sale ----
  // Finds the open sale, or creates it with the next sale id of the company.
  qint64 ensureActiveVenta();
  // Loads `carts` from the database, merges duplicate products, recomputes
  // the totals; `isLoading` becomes false.
  void fetchData();
  // Empties the in-memory cart, the totals and the surcharge; the database
  // is not touched.
  void clearCart();
  // Writes `carts` to the open sale.
  void syncCartToDatabase();
  // Loads `carts` from the open sale when they were never loaded (the first
  // load failed), so that no step takes an unloaded cart for an empty one.
  void loadIfAbsent();
  // The pay button's animation, half a second, the write, then the checkout
  // page. A call while one is on its way does nothing.
  QCoro::Task<void> goToCheckout();
  // Runs `step` on the open sale as one unit: its writes in one transaction,
  // and, when anything in it fails, the in-memory sale (lines, surcharge,
  // totals, sale id) put back as it was, as the rollback puts back the stored
  // lines, before the failure goes on to the caller. The step's notices are
  // shown once it is stored, and never when it is rolled back.
  void asOneStep(const std::function<void()>& step);

  // ---- Pricing and totals ----
  PrecioDescuento precioYDescuentoEfectivo(const Cart& line, const QString& empresa, double baseDescto,
                                           double basePrecio) const;
  // Recomputes the four totals (from the stored lines when the open sale has
  // some, else from `carts`), notifies and returns `totalVenta`.
  double _calculateFromDbOrCart();
  static double _round2(double value);

  // ---- Lines ----
  // Adds `quantity` to the product's line, creating it when needed. A product
  // without a positive price is refused with a notice; returns whether added.
  bool agregarProductoAlCarrito(const Product& product, const QString& size, double quantity);
  bool increaseAble(const Cart& line) const;
  void increment(const Cart& line);
  void decrement(const Cart& line);
  void setCartItemSize(const Cart& line, const QString& size);
  // Removes the product's line from the cart and from the open sale.
  void eliminarDelCarrito(const Cart& line);

  void _rebuildAndRefresh();
  void _persistirLineasEnBD();
  void _actualizarCabeceraVenta();
  void _consolidarLineasDuplicadasEnBD(const QString& empresa);
  void _consolidarCarritoEnMemoria();

  // ---- Payment surcharge and payment rows ----
  void seleccionarFormaPago(const QString& codigo);
  void applyRecargo(double porcentaje);
  void clearRecargo();
  // Merges and cleans the sale's payment rows, stores the change, and returns
  // paid - change - net: 0 when paid in full, negative when short.
  double repararFormasPagoVenta(qint64 ventaId);

 signals:
  void changed();

 private:
  struct TillContext {
    QString empresa;
    QString login;
    std::optional<db::Caja> till;
    double taxRate = 0.0;
  };
  // Reads the session and the user's till; sets `cajaCodigo`.
  TillContext _resolveTill();
  LineAmounts _price(const Cart& line, const QString& empresa, double taxRate) const;
  // The four totals of `_calculateFromDbOrCart`, without keeping them.
  SaleTotals _computeTotals();
  // Changes the in-memory sale with `change`, then writes the lines and the
  // header and recomputes the totals, all as one step.
  void _changeAndRewrite(const std::function<void()>& change);
  // The in-memory line of the product, or none.
  Cart* _lineOf(const QString& producto);
  void _initAnimations();
  // Reprices the sale with `porcentaje`; on a failure the old surcharge stays,
  // in memory and in the stored prices.
  void _setRecargo(double porcentaje);
  void _notify() { emit changed(); }
  // A notice of a step: held while a step runs (`asOneStep`) and shown once
  // the outermost step is stored; a step that fails drops its own.
  void _noticeSinPrecio(const QString& message);
  static void _showNoticeSinPrecio(const QString& message);

  db::AppDatabase& _db;
  bool _isLoading = true;
  std::optional<std::vector<Cart>> _carts;
  SaleTotals _totals;
  QVariantAnimation* _animation = nullptr;
  QVariantAnimation* _fadeAnimation = nullptr;
  std::optional<qint64> _activeVentaId;
  std::optional<QString> _cajaCodigo;
  double _recargoPorcentaje = 0.0;
  bool _openingCheckout = false;
  int _stepDepth = 0;                 // steps (`asOneStep`) running, one inside another
  std::vector<QString> _heldNotices;  // notices of the running steps
};

}  // namespace pos
