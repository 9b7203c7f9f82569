/*
 * Keeps the cart in memory and the open sale in the database in step. Most edits pass through
 * _changeAndRewrite: change the cart, write its lines, sum them into the sale's header, recompute
 * the totals, then notify. Adding a product writes its single line directly, but within the same
 * kind of step. asOneStep puts the in-memory state back when the transaction fails and holds
 * notices until it has succeeded. The till code and active sale id are set along the way, and
 * later steps rely on them. Checkout rewrites the sale before its page opens.
 */
#include "pos/cart_controller.h"

#include "db/app_database.h"
#include "db/document_numbers.h"
#include "db/price_rules.h"
#include "db/session_till.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/service_locator.h"
#include "platform/wait.h"
#include "pos/detached_task.h"
#include "pos/money.h"
#include "pos/open_sale.h"
#include "pos/pos_notices.h"
#include "pos/sale_session.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QVariantAnimation>


#include <chrono>
#include <map>
#include <utility>

namespace pos {
namespace {

// The amount columns of a written line.
db::Ventasp1Companion amountsCompanion(const LineAmounts& a, double cantidad, const QDateTime& now) {
  // Shared by inserts and updates. It leaves out the company, sale, line number and product, so an
  // update built from it cannot move a line to another key.
  db::Ventasp1Companion c;
  c.cantidad = cantidad;
  c.fraccion = a.fraccion;
  c.precio = a.precio;
  c.descuento = a.descuento;
  c.subtotal = a.subtotal;
  c.impuesto = std::optional<bool>(a.impuesto);
  c.imptosvlr = a.imptosvlr;
  c.total = a.total;
  c.numfra = a.numfra;
  c.updatedAt = now;
  return c;
}

db::Ventasp1Companion newLineCompanion(const QString& empresa, qint64 ventaId, qint64 linea, const QString& producto,
                                       const LineAmounts& a, double cantidad, const QDateTime& now) {
  db::Ventasp1Companion c = amountsCompanion(a, cantidad, now);
  c.empresaId = empresa;
  c.id = ventaId;
  c.linea = linea;
  c.producto = producto;
  return c;
}

}  // namespace

CartController::CartController(db::AppDatabase& database, QObject* parent) : QObject(parent), _db(database) {}

CartController::~CartController() = default;

CartController& CartController::instance() {
  auto& locator = platform::ServiceLocator::instance();
  const QString tag = QString::fromLatin1(kTag);
  if (CartController* existing = locator.tryFind<CartController>(tag)) return *existing;
  auto& database = locator.find<db::AppDatabase>();
  return locator.put<CartController>(std::make_shared<CartController>(database), {.tag = tag, .permanent = true});
}

// A failed load is logged and the screen still gets its animations. If the cart could not be read
// it stays absent, and loadIfAbsent tries again when a product is added.
void CartController::onInit() {
  try {
    fetchData();
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("CartController.fetchData error: ") + QString::fromUtf8(e.what()));
  }
  _initAnimations();
}

void CartController::onClose() {
  // The pointers are cleared after deletion because goToCheckout and _initAnimations test
  // _animation to learn whether it exists.
  delete _animation;
  _animation = nullptr;
  delete _fadeAnimation;
  _fadeAnimation = nullptr;
}

void CartController::_initAnimations() {
  if (_animation) return;
  _animation = new QVariantAnimation(this);
  _animation->setDuration(1000);
  _animation->setStartValue(QPointF(0.0, 0.0));
  _animation->setEndValue(QPointF(15.0, 0.0));
  _animation->setEasingCurve(QEasingCurve::InCubic);
  // Rewinding to time 0 brings the pay icon home, ready for the next press.
  connect(_animation, &QVariantAnimation::finished, this, [this] {
    if (_animation) _animation->setCurrentTime(0);
  });

  _fadeAnimation = new QVariantAnimation(this);
  _fadeAnimation->setDuration(2000);
  _fadeAnimation->setStartValue(0.0);
  _fadeAnimation->setEndValue(1.0);
  _fadeAnimation->setEasingCurve(QEasingCurve::InCubic);
  _fadeAnimation->start();
}

// ---- The open sale ----

CartController::TillContext CartController::_resolveTill() {
  TillContext ctx;
  ctx.empresa = SaleSession::empresa();
  ctx.login = SaleSession::login();
  // Besides filling the context this stores the till code in _cajaCodigo, which ensureActiveVenta
  // dereferences and _persistirLineasEnBD reads. The till row itself may be absent; the context
  // then carries no till, and the tax rate is whatever vatPercentOf gives for none.
  const QString code = db::SessionTill::tillCode(_db, ctx.login);
  _cajaCodigo = code;
  const db::CajasTable& cajas = _db.cajas();
  ctx.till = _db.select(cajas).where(cajas.empresaId.eq(ctx.empresa) && cajas.caja.eq(code)).getSingleOrNull();
  ctx.taxRate = db::SessionTill::vatPercentOf(ctx.till);
  return ctx;
}

qint64 CartController::ensureActiveVenta() {
  // Must come first, as it sets _cajaCodigo used below. An open sale is reused, and a new header
  // is written only when there is none, so repeated calls settle on the same id. The callers here
  // run it inside a transaction, which keeps the number taken and the header row together.
  const TillContext ctx = _resolveTill();
  const auto open = OpenSale::find(_db, ctx.empresa, *_cajaCodigo, ctx.login);
  if (open) {
    _activeVentaId = open->id;
    return open->id;
  }
  const qint64 id = db::nextVentaId(_db, ctx.empresa);
  const QDateTime now = QDateTime::currentDateTime();
  _db.insert(_db.ventasp(), db::VentaspCompanion::insert({.empresaId = ctx.empresa,
                                                    .id = id,
                                                    .fecha = now,
                                                    .caja = *_cajaCodigo,
                                                    .tipotrx = db::SessionTill::transactionTypeOf(ctx.till),
                                                    .cliente = QString(),
                                                    .vendedor = QString(),
                                                    .tiporecargo = db::SessionTill::surchargeCodeOf(ctx.till),
                                                    .npersonas = 0,
                                                    .idLogin = ctx.login,
                                                    .status = QString::fromLatin1(OpenSale::kOpen),
                                                    .estado = QStringLiteral("P"),
                                                    .updatedAt = now}));
  _activeVentaId = id;
  return id;
}

void CartController::fetchData() {
  // Loading comes before merging, and merging before totals. _activeVentaId is not set here, so on
  // a first load the totals are priced from the merged cart.
  _carts = Cart::getFromDatabase(_db);
  _consolidarCarritoEnMemoria();
  _calculateFromDbOrCart();
  _isLoading = false;
  // The totals step has already notified, but before _isLoading changed; listeners need this
  // second call to see that loading is over.
  _notify();
}

void CartController::clearCart() {
  // emplace leaves an empty cart rather than an absent one. The difference matters: an absent cart
  // is reloaded by loadIfAbsent and makes _persistirLineasEnBD leave the stored lines alone, while
  // an empty one counts as a cart without lines.
  _carts.emplace();
  _totals = SaleTotals{};
  _recargoPorcentaje = 0.0;
  _notify();
}

void CartController::syncCartToDatabase() { _rebuildAndRefresh(); }

void CartController::asOneStep(const std::function<void()>& step) {
  // These copies are what the database cannot roll back by itself. Steps may nest: each level
  // restores its own copies on failure and rethrows, so the outermost ends with the state from
  // before the whole step.
  const std::optional<std::vector<Cart>> carts = _carts;
  const double recargo = _recargoPorcentaje;
  const SaleTotals totals = _totals;
  const std::optional<qint64> ventaId = _activeVentaId;
  const size_t heldBefore = _heldNotices.size();
  ++_stepDepth;
  try {
    _db.transaction(step);
  } catch (...) {
    --_stepDepth;
    _carts = carts;
    _recargoPorcentaje = recargo;
    _totals = totals;
    // A sale header inserted by the failed step is gone from the database, so its id must not stay
    // active.
    _activeVentaId = ventaId;
    // What the step had to say went back with it.
    _heldNotices.resize(heldBefore);
    _notify();
    throw;
  }
  // An inner step leaves its notices in the list, since the outer transaction may still fail and
  // undo what they tell.
  if (--_stepDepth > 0) return;
  // Stored: now, and only now, the cashier is told.
  const std::vector<QString> notices = std::exchange(_heldNotices, {});
  for (const QString& message : notices) _showNoticeSinPrecio(message);
}

QCoro::Task<void> CartController::goToCheckout() {
  // A second press while the first is on its way opens no second checkout.
  if (_openingCheckout) co_return;
  // The flag is cleared by the destructor of done, so it also falls when the sale cannot be
  // written and the exception leaves this coroutine.
  _openingCheckout = true;
  QPointer<CartController> self(this);
  struct Done {
    QPointer<CartController> controller;
    ~Done() {
      if (controller) controller->_openingCheckout = false;
    }
  } done{self};
  try {
    if (!_animation) throw std::runtime_error("animation not started");
    if (_animation->state() == QAbstractAnimation::Running || _animation->currentTime() != 0) {
      _animation->stop();
      _animation->setCurrentTime(0);
    }
    _animation->start();
    // Waits for half of the 1000 ms animation. With the InCubic curve the icon has then covered
    // 0.5³ = 0.125 of its way, 1.875 of 15 icon widths. A failure up to here is only logged: a
    // missing animation does not stop the checkout.
    co_await platform::waitFor(std::chrono::milliseconds(500));
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("CartController.goToCheckout animation error: ") + QString::fromUtf8(e.what()));
  }
  // Written before the page is created, so that the stored lines match the cart when checkout
  // opens.
  syncCartToDatabase();
  auto* navigator = platform::ServiceLocator::instance().tryFind<platform::Navigator>();
  QWidget* page = navigator ? navigator->createPage(QString::fromLatin1(kCheckoutPage)) : nullptr;
  if (!page) {
    platform::logLine(QStringLiteral("CartController.goToCheckout: no checkout page registered"));
    co_return;
  }
  // The push is not awaited, so this coroutine ends without waiting for the page's result. The
  // lambda captures nothing and takes the task as a parameter: the parameter lives in the
  // coroutine's frame, while a capture would die with the temporary lambda.
  runDetached(
      [](QCoro::Task<QVariant> push) -> QCoro::Task<void> { co_await std::move(push); }(
          navigator->push(page, QString::fromLatin1(kCheckoutPage))),
      QStringLiteral("CartController.goToCheckout error: "));
}

// ---- Pricing and totals ----

PrecioDescuento CartController::precioYDescuentoEfectivo(const Cart& line, const QString& empresa, double baseDescto,
                                                         double basePrecio) const {
  // The price range depends on the quantity, so a line must be priced again whenever its quantity
  // changes; the current surcharge enters here too and thereby reaches the amounts of written
  // lines.
  const auto range = db::PriceRules::rangeFor(_db, empresa, line.product.producto(), line.quantity);
  return LinePricing::effective(baseDescto, basePrecio, range, _recargoPorcentaje);
}

LineAmounts CartController::_price(const Cart& line, const QString& empresa, double taxRate) const {
  const PrecioDescuento pd = precioYDescuentoEfectivo(line, empresa, line.product.descto(), line.product.precio());
  return LinePricing::amounts(line, pd, taxRate);
}

double CartController::_round2(double value) { return Money::round2(value); }

double CartController::_calculateFromDbOrCart() {
  _totals = _computeTotals();
  _notify();
  return _totals.totalVenta;
}

SaleTotals CartController::_computeTotals() {
  // Stored lines win over the cart once a sale is active, so a change must be written before its
  // totals are computed. The cart is priced only when there is no active sale or it has no stored
  // lines; with neither, the totals are zero.
  if (_activeVentaId) {
    const TillContext ctx = _resolveTill();
    const db::Ventasp1Table& lines = _db.ventasp1();
    const auto stored =
        _db.select(lines).where(lines.empresaId.eq(ctx.empresa) && lines.id.eq(*_activeVentaId)).get();
    if (!stored.empty()) return LinePricing::fromStoredLines(stored, ctx.taxRate);
  }
  if (!_carts || _carts->empty()) return SaleTotals{};
  const TillContext ctx = _resolveTill();
  std::vector<LineAmounts> priced;
  priced.reserve(_carts->size());
  for (const Cart& line : *_carts) priced.push_back(_price(line, ctx.empresa, ctx.taxRate));
  return LinePricing::fromPricedLines(priced);
}

// ---- Lines ----

Cart* CartController::_lineOf(const QString& producto) {
  if (!_carts) return nullptr;
  auto it = std::find_if(_carts->begin(), _carts->end(),
                         [&](const Cart& c) { return c.product.producto() == producto; });
  // The pointer reaches into _carts and holds only until lines are added or removed or the vector
  // is replaced.
  return it == _carts->end() ? nullptr : &*it;
}

void CartController::loadIfAbsent() {
  if (_carts) return;
  _carts = Cart::getFromDatabase(_db);
  _consolidarCarritoEnMemoria();
}

bool CartController::agregarProductoAlCarrito(const Product& product, const QString& size, double quantity) {
  const TillContext ctx = _resolveTill();
  const QString code = product.producto();
  bool added = false;
  asOneStep([&] {
    // The order matters. ensureActiveVenta sets the id that the merge of stored lines needs, and
    // that merge comes before both the load and the read below, which expects at most one row for
    // the product.
    const qint64 ventaId = ensureActiveVenta();
    _consolidarLineasDuplicadasEnBD(ctx.empresa);
    loadIfAbsent();
    _consolidarCarritoEnMemoria();

    const db::Ventasp1Table& lines = _db.ventasp1();
    const auto lineWhere = lines.empresaId.eq(ctx.empresa) && lines.id.eq(ventaId) && lines.producto.eq(code);
    const auto stored = _db.select(lines).where(lineWhere).getSingleOrNull();
    Cart* memory = _lineOf(code);
    // The requested size counts only for a product new to the sale; otherwise the line keeps the
    // size it has in the cart, or failing that in the database.
    const QString lineSize = memory ? memory->selectedSize
                             : stored                ? Cart::sizeOfLetter(stored->fraccion)
                                                     : Cart::normalisedSize(size);
    // The stored quantity is the base, not the one in memory: 2 stored plus 1 added gives 3, and
    // the whole line is priced for 3, since the range may differ from that for 1.
    const double q = (stored ? stored->cantidad : 0.0) + quantity;
    const LineAmounts a = _price(Cart{product, q, lineSize}, ctx.empresa, ctx.taxRate);
    // Leaving here is not a failure: the step commits, so a header opened or lines merged above
    // stay stored, and only this product's line is not written.
    if (a.isPriceless()) return;

    const QDateTime now = QDateTime::currentDateTime();
    if (!stored) {
      const qint64 linea = db::nextVentaLinea(_db, ctx.empresa, ventaId);
      _db.insert(lines, newLineCompanion(ctx.empresa, ventaId, linea, code, a, q, now));
    } else {
      _db.update(lines, lineWhere, amountsCompanion(a, q, now));
    }
    if (!memory) {
      _carts->push_back(Cart{product, q, lineSize});
    } else {
      memory->quantity = q;
      memory->selectedSize = lineSize;
    }
    // The header sums the stored lines, so it follows the insert or update; the totals read the
    // same lines.
    _actualizarCabeceraVenta();
    _totals = _computeTotals();
    added = true;
  });
  if (!added) {
    // Sent after the step of its own, yet when a caller has wrapped this method in asOneStep the
    // notice is still held until that outer step is stored.
    _noticeSinPrecio(QStringLiteral("El producto ") + code +
                     QStringLiteral(" no tiene precio configurado y no puede agregarse a la venta."));
    return false;
  }
  _notify();
  return true;
}

// Strictly less: with a stock of 5, a line of 4 may grow and a line of 5 may not.
bool CartController::increaseAble(const Cart& line) const { return line.quantity < line.product.existencia(); }

void CartController::increment(const Cart& line) {
  // Works on the controller's own line, found by product code; the quantity in the caller's copy
  // may be out of date and is not used.
  Cart* it = _lineOf(line.product.producto());
  if (!it || !increaseAble(*it)) return;
  _changeAndRewrite([&] {
    it->quantity += 1.0;
    // Reset inside the step, so that the rewrite prices every line without the surcharge and a
    // failed write gives the old percentage back.
    _recargoPorcentaje = 0.0;
  });
}

void CartController::decrement(const Cart& line) {
  Cart* it = _lineOf(line.product.producto());
  // Goes down to 1 and no further: a line of 1 stays as it is, and taking it out is the work of
  // eliminarDelCarrito.
  if (!it || !(it->quantity > 1.0)) return;
  _changeAndRewrite([&] { it->quantity -= 1.0; });
}

void CartController::setCartItemSize(const Cart& line, const QString& size) {
  Cart* it = _lineOf(line.product.producto());
  if (!it) return;
  // The quantity is kept and now counts in the new size; the rewrite stores the new letter with
  // it.
  _changeAndRewrite([&] { it->selectedSize = Cart::normalisedSize(size); });
}

void CartController::eliminarDelCarrito(const Cart& line) {
  if (!_lineOf(line.product.producto())) return;
  // The code is copied because `line` may be an element of _carts itself, which erase_if moves or
  // destroys while it is still comparing.
  const QString code = line.product.producto();
  _changeAndRewrite([&] { std::erase_if(*_carts, [&](const Cart& c) { return c.product.producto() == code; }); });
}

void CartController::_rebuildAndRefresh() {
  // An empty change still prices the whole cart again and rewrites it, which brings the stored
  // amounts up to date.
  _changeAndRewrite([] {});
}

// The totals are recomputed inside the step too: a failure there undoes the
// writes with the change, rather than leaving them stored under a controller
// that no longer holds what they were written from.
void CartController::_changeAndRewrite(const std::function<void()>& change) {
  asOneStep([&] {
    // The change runs before anything else touches _carts, which is why callers may use a pointer
    // from _lineOf in it.
    change();
    _persistirLineasEnBD();
    _actualizarCabeceraVenta();
    _totals = _computeTotals();
  });
  _notify();
}

void CartController::_persistirLineasEnBD() {
  QStringList dropped;
  _db.transaction([&] {
    // Comes first for its side effects: it sets _activeVentaId for the merge of stored lines and
    // _cajaCodigo for the tax rate below.
    const qint64 ventaId = ensureActiveVenta();
    const QString empresa = SaleSession::empresa();
    _consolidarCarritoEnMemoria();
    _consolidarLineasDuplicadasEnBD(empresa);

    const db::CajasTable& cajas = _db.cajas();
    const QString caja = _cajaCodigo.value_or(QString::fromLatin1(db::SessionTill::kDefaultTill));
    const double taxRate = db::SessionTill::vatPercentOf(
        _db.select(cajas).where(cajas.empresaId.eq(empresa) && cajas.caja.eq(caja)).getSingleOrNull());

    // Numbering and removals stand on every stored line: one that cannot be
    // read refuses the write rather than being numbered over.
    const db::Ventasp1Table& lines = _db.ventasp1();
    const auto stored = _db.select(lines).where(lines.empresaId.eq(empresa) && lines.id.eq(ventaId)).getAllOrFail();
    QSet<QString> storedCodes;
    qint64 maxLinea = 0;
    for (const auto& row : stored) {
      storedCodes.insert(row.producto);
      // New lines continue after the highest stored number, not the count: with 1, 2 and 5 stored,
      // the next ones are 6 and 7.
      maxLinea = std::max(maxLinea, row.linea);
    }
    // Not loaded yet: the stored lines are all there is of the sale.
    if (!_carts) return;

    const QDateTime now = QDateTime::currentDateTime();
    QSet<QString> written;
    for (const Cart& line : *_carts) {
      const QString code = line.product.producto();
      if (written.contains(code)) continue;
      const LineAmounts a = _price(line, empresa, taxRate);
      // A product without a price is not entered in `written`, so a line stored for it earlier is
      // deleted by the last loop.
      if (a.isPriceless()) {
        if (!dropped.contains(code)) dropped << code;
        continue;
      }
      written.insert(code);
      if (storedCodes.contains(code)) {
        // An update by product code leaves the line number alone, so a changed line keeps its
        // place in the sale.
        _db.update(lines, lines.empresaId.eq(empresa) && lines.id.eq(ventaId) && lines.producto.eq(code),
                   amountsCompanion(a, line.quantity, now));
      } else {
        _db.upsert(lines, newLineCompanion(empresa, ventaId, ++maxLinea, code, a, line.quantity, now));
      }
    }
    // An emptied cart empties the sale: a removed line must not come back.
    for (const QString& code : storedCodes) {
      if (!written.contains(code)) {
        _db.deleteWhere(lines, lines.empresaId.eq(empresa) && lines.id.eq(ventaId) && lines.producto.eq(code));
      }
    }
  });
  if (dropped.isEmpty()) return;
  // Memory follows only after the writes went through. `dropped` can hold codes only when the cart
  // was loaded, so dereferencing _carts is sound here. Should the surrounding step still fail,
  // asOneStep brings these lines back.
  std::erase_if(*_carts, [&](const Cart& c) { return dropped.contains(c.product.producto()); });
  _noticeSinPrecio(QStringLiteral("Se retiraron de la venta por no tener precio configurado: ") +
                   dropped.join(QStringLiteral(", ")));
}

void CartController::_actualizarCabeceraVenta() {
  if (!_activeVentaId) return;
  const QString empresa = SaleSession::empresa();
  const db::Ventasp1Table& lines = _db.ventasp1();
  double sum = 0.0;
  // Reads with getAllOrFail because a line silently skipped would make the net amount too low. The
  // line totals include tax, and their sum is rounded once at the end.
  for (const auto& row :
       _db.select(lines).where(lines.empresaId.eq(empresa) && lines.id.eq(*_activeVentaId)).getAllOrFail()) {
    sum += row.total;
  }
  db::VentaspCompanion header;
  header.neto = Money::round2(sum);
  header.updatedAt = QDateTime::currentDateTime();
  const db::VentaspTable& ventasp = _db.ventasp();
  _db.update(ventasp, ventasp.empresaId.eq(empresa) && ventasp.id.eq(*_activeVentaId), header);
}

void CartController::_consolidarLineasDuplicadasEnBD(const QString& empresa) {
  if (!_activeVentaId) return;
  const qint64 ventaId = *_activeVentaId;
  const db::Ventasp1Table& lines = _db.ventasp1();
  const auto stored = _db.select(lines)
                          .where(lines.empresaId.eq(empresa) && lines.id.eq(ventaId))
                          .orderBy({lines.linea.asc()})
                          .get();
  // The map sorts by product code, so this list remembers the order in which products first appear
  // by line number.
  std::vector<QString> order;
  std::map<QString, std::vector<db::Ventasp1Data>> groups;
  for (const auto& row : stored) {
    auto& group = groups[row.producto];
    if (group.empty()) order.push_back(row.producto);
    group.push_back(row);
  }
  const QDateTime now = QDateTime::currentDateTime();
  for (const QString& code : order) {
    const auto& group = groups[code];  // already in `linea` order
    if (group.size() < 2) continue;
    // The line with the lowest number stays and lends its price, discount and tax ratio; the
    // others give only their quantity.
    const db::Ventasp1Data& kept = group.front();
    double q = 0.0;
    for (const auto& row : group) q += row.cantidad;
    for (size_t i = 1; i < group.size(); ++i) {
      _db.deleteWhere(lines, lines.empresaId.eq(empresa) && lines.id.eq(ventaId) && lines.linea.eq(group[i].linea));
    }
    const double p = kept.precio;
    const double d = LinePricing::clampPercent(kept.descuento);
    // Example: price 10, discount 10 %, stored subtotal 18 and total 21.42, quantities 2 and 1.
    // The merged quantity is 3, the subtotal 30 − 3 = 27, the tax 3.42 / 18 × 27 = 5.13 and the
    // total 32.13.
    const double subtotal = std::max(0.0, p * q - d / 100.0 * (p * q));
    const double s = kept.subtotal;
    const double t = kept.total;
    // The tax rate is taken from the kept line's own amounts; a zero subtotal gives no tax instead
    // of a division by zero.
    const double tax = (t - s > 0.0 && s > 0.0) ? (t - s) / s * subtotal : 0.0;
    db::Ventasp1Companion c;
    c.cantidad = q;
    c.subtotal = subtotal;
    c.imptosvlr = tax;
    c.total = subtotal + tax;
    c.updatedAt = now;
    _db.update(lines, lines.empresaId.eq(empresa) && lines.id.eq(ventaId) && lines.linea.eq(kept.linea), c);
  }
}

void CartController::_consolidarCarritoEnMemoria() {
  if (!_carts || _carts->empty()) return;
  std::vector<Cart> merged;
  bool duplicate = false;
  for (const Cart& line : *_carts) {
    // The first line of a product keeps its place, product data and size, and later ones add their
    // quantity. The search is linear, which also preserves the cart's order.
    auto it = std::find_if(merged.begin(), merged.end(),
                           [&](const Cart& m) { return m.product.producto() == line.product.producto(); });
    if (it == merged.end()) {
      merged.push_back(line);
    } else {
      it->quantity += line.quantity;
      duplicate = true;
    }
  }
  if (duplicate) _carts = std::move(merged);
}

// ---- Payment surcharge and payment rows ----

void CartController::seleccionarFormaPago(const QString& codigo) {
  const QString empresa = SaleSession::empresa();
  const auto rows = _db.rawSelect(
      QStringLiteral("SELECT recargo FROM formas_pago WHERE empresa_id = ? AND codigo = ? AND "
                     "(indicador = 'T' OR indicador = 'N') LIMIT 1"),
      {empresa, codigo}, {&_db.formasPago()});
  // An unknown payment form, an empty column, zero and a negative value all end in clearRecargo,
  // so choosing a form without surcharge removes the one left by an earlier choice.
  const double r = rows.empty() ? 0.0 : rows.front().readNullable<double>(QStringLiteral("recargo")).value_or(0.0);
  if (r > 0.0) applyRecargo(r);
  else clearRecargo();
}

void CartController::applyRecargo(double porcentaje) { _setRecargo(porcentaje < 0.0 ? 0.0 : porcentaje); }

void CartController::clearRecargo() { _setRecargo(0.0); }

void CartController::_setRecargo(double porcentaje) {
  // A new percentage changes the price of every line, hence a full rewrite; setting it within the
  // step lets a failure restore the previous one.
  _changeAndRewrite([&] { _recargoPorcentaje = porcentaje; });
}

double CartController::repararFormasPagoVenta(qint64 ventaId) {
  const QString empresa = SaleSession::empresa();
  return _db.transaction([&] {
    const db::VentaspTable& ventasp = _db.ventasp();
    const auto headerWhere = ventasp.empresaId.eq(empresa) && ventasp.id.eq(ventaId);
    const auto header = _db.select(ventasp).where(headerWhere).getSingleOrNull();
    // Without a header there is nothing to settle against: the payment rows stay untouched and the
    // result is 0.
    if (!header) return 0.0;

    const db::Ventasp2Table& pagos = _db.ventasp2();
    const auto rows = _db.select(pagos).where(pagos.empresaId.eq(empresa) && pagos.id.eq(ventaId)).get();
    const auto rowWhere = [&](qint64 linea) {
      return pagos.empresaId.eq(empresa) && pagos.id.eq(ventaId) && pagos.linea.eq(linea);
    };
    std::vector<QString> order;
    std::map<QString, std::vector<db::Ventasp2Data>> groups;
    for (const auto& row : rows) {
      // Written as a negation so that a value that is not a number is removed as well as zero and
      // negative amounts.
      if (!(row.monto > 0.0)) {
        _db.deleteWhere(pagos, rowWhere(row.linea));
        continue;
      }
      auto& group = groups[row.formaspago];
      if (group.empty()) order.push_back(row.formaspago);
      group.push_back(row);
    }
    const QDateTime now = QDateTime::currentDateTime();
    double paid = 0.0;
    for (const QString& form : order) {
      auto& group = groups[form];
      // The query asks for no order, so sorting here decides which row survives: the one with the
      // lowest line number takes the sum of its payment form.
      std::sort(group.begin(), group.end(), [](const auto& a, const auto& b) { return a.linea < b.linea; });
      double sum = 0.0;
      for (const auto& row : group) sum += row.monto;
      const double s = Money::round2(sum);
      if (group.size() > 1) {
        for (size_t i = 1; i < group.size(); ++i) _db.deleteWhere(pagos, rowWhere(group[i].linea));
        db::Ventasp2Companion c;
        c.monto = s;
        c.updatedAt = now;
        _db.update(pagos, rowWhere(group.front().linea), c);
      }
      paid += s;
    }
    const double p = Money::round2(paid);
    const double n = Money::round2(header->neto);
    // Change is what was paid above the net amount, never below zero: 60 paid on 50 gives 10, 40
    // paid on 50 gives 0.
    const double change = Money::round2(p - n < 0.0 ? 0.0 : p - n);
    if (header->cambio != change) {
      db::VentaspCompanion c;
      c.cambio = change;
      c.updatedAt = now;
      _db.update(ventasp, headerWhere, c);
    }
    // Zero when the payments cover the sale (60 − 10 − 50), negative by the missing amount when
    // they do not (40 − 0 − 50 = −10).
    return Money::round2(p - change - n);
  });
}

// ---- Notices ----

void CartController::_noticeSinPrecio(const QString& message) {
  // Within a step the message waits in _heldNotices, where asOneStep shows it after the commit or
  // discards it with the rollback.
  if (_stepDepth > 0) _heldNotices.push_back(message);
  else _showNoticeSinPrecio(message);
}

void CartController::_showNoticeSinPrecio(const QString& message) {
  showNotice(QStringLiteral("Producto sin precio"), message);
}

}  // namespace pos
