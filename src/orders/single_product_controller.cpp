/*
 * Prepares the price texts of one product and carries out the actions of its detail page. The text
 * functions are static and work on the product passed in, while the actions look their
 * collaborators up in the service locator at each call and hold no pointer to them between calls.
 * Adding to the order ends with `changed`, which tells the page to query its similar products
 * again.
 */
#include "orders/single_product_controller.h"

#include "backend/sync/money_text.h"
#include "orders/add_to_order.h"
#include "orders/full_app_controller.h"
#include "orders/login_controller.h"
#include "orders/money_text.h"
#include "orders/order_controller.h"
#include "orders/products_flow_controller.h"
#include "platform/log.h"
#include "platform/navigator.h"
#include "platform/notices.h"
#include "platform/service_locator.h"

#include <QPointer>

namespace orders {

SingleProductController::SingleProductController(Product product, std::function<QWidget*()> shellPage)
    : _product(std::move(product)), _shellPage(std::move(shellPage)) {}

QString SingleProductController::tagFor(const Product& product) {
  return QStringLiteral("single_product_controller_") + product.producto;
}

QString SingleProductController::precioText(const Product& product) {
  return QStringLiteral("$") + backend::fixedText(product.precio, 4);
}

QString SingleProductController::fraccionText(const Product& product) {
  // The test keeps the division below away from a zero factor. A precio of 12.5 with a factor of
  // 12 gives " / $1.04 fracción".
  if (!(product.factor > 1)) return QString();
  return QStringLiteral(" / $") + backend::fixedText(product.precio / product.factor, 2) + QStringLiteral(" fracción");
}

QString SingleProductController::descuentoText(const Product& product) {
  if (!(product.descto > 0)) return QString();
  return QStringLiteral(" - ") + decimalText(product.descto) + QLatin1Char('%');
}

QCoro::Task<bool> SingleProductController::addToOrder(Product product) {
  QPointer<SingleProductController> self(this);
  // Qualified, because the member of the same name would hide the free function.
  auto adding = orders::addToOrder(std::move(product));
  const bool added = co_await std::move(adding);
  // The page may have gone during the wait and taken this controller along, so members are touched
  // only behind the guard; the caller gets the result either way.
  if (self) emit changed();
  co_return added;
}

std::vector<Product> SingleProductController::similarProducts() const {
  auto& locator = platform::ServiceLocator::instance();
  std::optional<QString> tipoPrecio;
  if (auto* flow = locator.tryFind<ProductsFlowController>(QString::fromLatin1(ProductsFlowController::kTag))) {
    tipoPrecio = flow->tipoPrecio();
  }
  auto* order = locator.tryFind<OrderController>();
  // The page catches this and shows the text in place of the list.
  if (!order || !order->db()) throw std::runtime_error("Base de datos no disponible");
  return Product::getSimilarProducts(*order->db(), _product.producto, _product.clase, tipoPrecio);
}

void SingleProductController::handleBack() {
  auto& locator = platform::ServiceLocator::instance();
  auto* navigator = locator.tryFind<platform::Navigator>();
  if (!navigator) return;
  if (navigator->canPop()) {
    navigator->pop();
    return;
  }
  if (auto* shell = locator.tryFind<FullAppController>(QString::fromLatin1(FullAppController::kTag))) {
    shell->moveToTab(FullAppController::Products);
  }
  // The shell is built only when there is nothing to pop, and an empty callback leaves the current
  // page standing.
  if (QWidget* page = _shellPage ? _shellPage() : nullptr) {
    navigator->replaceAll(page, QString::fromLatin1(LoginController::kShellRoute));
  }
}

}  // namespace orders
