#include "orders/add_to_order.h"

#include "orders/order_controller.h"
#include "platform/notices.h"
#include "platform/service_locator.h"
#include "ui/app_theme.h"

namespace orders {

QCoro::Task<bool> addToOrder(Product product) {
  const QString name = product.descripcion;
  auto* order = platform::ServiceLocator::instance().tryFind<OrderController>();
  if (!order) co_return false;
  auto adding = order->addProductToOrder(std::move(product));
  const bool added = co_await std::move(adding);
  if (!added) co_return false;
  if (auto* notices = platform::ServiceLocator::instance().tryFind<platform::Notices>()) {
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
