/*
 * Holds the state behind one product's detail page: the add-to-cart pulse, the current warehouse
 * and the stock per warehouse. Changes are announced with changed(), and the animation's frames
 * with pulseChanged(). Stock is fetched from the service when its section is first opened, while
 * the warehouse comes from the local database. Failures in these steps are logged and turned into
 * a state or a false result.
 */
#include "till/products/single_product_controller.h"

#include "backend/api_service.h"
#include "db/app_database.h"
#include "db/session_till.h"
#include "platform/log.h"
#include "pos/cart.h"
#include "pos/cart_controller.h"
#include "pos/detached_task.h"
#include "pos/number_text.h"
#include "pos/pos_notices.h"
#include "pos/sale_session.h"
#include "till/products/product_lists.h"

#include <QPointer>
#include <QVariantAnimation>

#include <exception>

namespace till {

namespace {

constexpr int kPulseMs = 500;

// 0 at both ends of a pulse, 1 at its middle.
double pulseShape(double t) { return t <= 0.5 ? t * 2.0 : (1.0 - t) * 2.0; }

}  // namespace

SingleProductController::SingleProductController(pos::Product product, db::AppDatabase& database,
                                                 std::shared_ptr<backend::ApiService> api, QObject* parent)
    : QObject(parent), _product(std::move(product)), _db(database), _api(std::move(api)) {
  _pulse = new QVariantAnimation(this);
  _pulse->setStartValue(0.0);
  _pulse->setEndValue(1.0);
  _pulse->setDuration(kPulseMs);
  connect(_pulse, &QVariantAnimation::valueChanged, this, &SingleProductController::pulseChanged);
  // The flag follows the direction in which the pulse ended, and addToCart() reads it to choose
  // the next one, so finished pulses alternate.
  connect(_pulse, &QAbstractAnimation::finished, this, [this] {
    _addedToCart = _pulse->direction() == QAbstractAnimation::Forward;
    emit changed();
  });
}

// No till found and a failed read both leave the warehouse empty, and changed() is sent either
// way.
void SingleProductController::loadBodegaActual() {
  try {
    const auto till = db::SessionTill::find(_db, pos::SaleSession::empresa(), pos::SaleSession::login());
    _bodegaActual = till ? std::optional<QString>(till->bodega) : std::nullopt;
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("SingleProductController.loadBodegaActual error: ") + QString::fromUtf8(e.what()));
    _bodegaActual.reset();
  }
  emit changed();
}

void SingleProductController::toggleExistencias() {
  _showExistencias = !_showExistencias;
  // Loading is set before the fetch starts, so closing and reopening the section doesn't send a
  // second request. A failed one isn't repeated either, as the state never returns to NotAsked.
  if (_showExistencias && _existenciasState == ExistenciasState::NotAsked) {
    _existenciasState = ExistenciasState::Loading;
    pos::runDetached(_fetchExistencias(), QStringLiteral("SingleProductController.getExistenciasBodegas error: "));
  }
  emit changed();
}

// The controller may be destroyed while the answer is awaited. Hence the local copies of the
// service pointer and the product code, and the check of self before members are touched again.
// With no service the state ends as Failed.
QCoro::Task<void> SingleProductController::_fetchExistencias() {
  QPointer<SingleProductController> self(this);
  std::shared_ptr<backend::ApiService> api = _api;
  const QString producto = _product.producto();
  backend::Json answer;
  bool ok = false;
  try {
    if (api) {
      answer = co_await api->getExistenciasBodegas(producto);
      ok = true;
    }
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("SingleProductController.getExistenciasBodegas error: ") + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  self->_existencias = ok ? answer : backend::Json::array();
  self->_existenciasState = ok ? ExistenciasState::Loaded : ExistenciasState::Failed;
  emit self->changed();
}

std::vector<WarehouseStockLine> SingleProductController::existenciasLines() const {
  if (_existenciasState != ExistenciasState::Loaded) return {};
  return warehouseStockLines(_existencias, _bodegaActual);
}

// The pulse starts before the sale is touched and runs whatever the outcome. A press during a
// pulse keeps its direction, since the flag changes at the end.
bool SingleProductController::addToCart() {
  _pulse->setDirection(_addedToCart ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
  if (_pulse->state() != QAbstractAnimation::Running) _pulse->start();
  bool added = false;
  try {
    pos::CartController& cart = pos::CartController::instance();
    cart.ensureActiveVenta();
    added = cart.agregarProductoAlCarrito(_product, pos::Cart::fraccion(), 1.0);
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("SingleProductController.addToCart error: ") + QString::fromUtf8(e.what()));
  }
  emit changed();
  if (added) pos::showNotice(QString(), QStringLiteral("Producto agregado al carrito"));
  return added;
}

double SingleProductController::cartIconSize() const {
  return 24.0 + 4.0 * pulseShape(_pulse->currentValue().toDouble());
}

// Shrinks by 2 while the icon grows by 4, so icon plus padding on both sides stays at 56: 24 + 32
// at rest, 28 + 28 at the middle.
double SingleProductController::cartIconPadding() const {
  return 16.0 - 2.0 * pulseShape(_pulse->currentValue().toDouble());
}

std::vector<pos::Product> SingleProductController::similarProducts() {
  return ProductLists::getSimilarProducts(_db, _product.producto(), _product.clase());
}

QString SingleProductController::priceText(const pos::Product& product) {
  return QStringLiteral("$") + QString::number(product.precio(), 'f', 4);
}

// Empty unless the factor is above 1, which also rules out dividing by zero. A price of 10 with
// factor 4 gives " / $2.50 fracción"; the leading space lets it follow priceText().
QString SingleProductController::fractionPriceText(const pos::Product& product) {
  if (!(product.factor() > 1)) return {};
  return QStringLiteral(" / $") + QString::number(product.precio() / product.factor(), 'f', 2) +
         QStringLiteral(" fracción");
}

QString SingleProductController::discountText(const pos::Product& product) {
  if (!(product.descto() > 0)) return {};
  return pos::NumberText::decimal(product.descto()) + QLatin1Char('%');
}

}  // namespace till
