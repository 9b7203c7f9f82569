/*
 * Adds a product to the registered order and tells the user how it went. The coroutine finds the
 * OrderController, awaits its answer, and then shows a red notice for a refusal or one in the
 * theme's primary colour for success. The notices are optional: without them the caller still gets
 * the same result.
 */
#include "orders/add_to_order.h"

#include "orders/order_controller.h"
#include "orders/status_colors.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"

namespace orders {

QCoro::Task<bool> addToOrder(Product product) {
  // Copied before `product` is moved into the order below, since both notices need the name
  // afterwards.
  const QString name = product.descripcion;
  auto* order = platform::ServiceLocator::instance().tryFind<OrderController>();
  if (!order) co_return false;
  auto adding = order->addProductToOrder(std::move(product));
  const bool added = co_await std::move(adding);
  // Looked up after the await, so no pointer to the notices is held while the coroutine is
  // suspended.
  auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>();
  if (!added) {
    // One unit more of a line already in the order, refused as its + is.
    if (notices) {
      notices->show(platform::Notice{.title = QStringLiteral("Orden"),
                                     .message = QStringLiteral("❌ No se agregó '") + name + QStringLiteral("'. ") +
                                                OrderLine::aHundredRule(),
                                     .position = platform::Notice::Position::Bottom,
                                     .durationMs = 4000,
                                     .background = statusColors::red(),
                                     .foreground = QColor(Qt::white)});
    }
    co_return false;
  }
  if (notices) {
    const auto& scheme = ui::AppTheme::shoppingManagerTheme().colorScheme;
    notices->show(platform::Notice{.title = QStringLiteral("Orden"),
                                   .message = QLatin1Char('\'') + name + QStringLiteral("' agregado."),
                                   .position = platform::Notice::Position::Bottom,
                                   .durationMs = 1500,
                                   .background = scheme.primary,
                                   .foreground = scheme.onPrimary});
  }
  co_return true;
}

}  // namespace orders
