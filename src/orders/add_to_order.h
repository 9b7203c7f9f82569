#pragma once

#include "orders/product.h"

#include <qcorotask.h>

namespace orders {

// "Agregar a la orden" of the product list and of the product detail: adds
// the product to the registered order and, once a line was really added or
// raised, shows "Orden" / "'<name>' agregado." for 1.5 seconds. False when
// no order is registered (no notice) or the order refused the unit more
// ("❌ No se agregó '<name>'. El descuento total de la línea no puede pasar
// de 100%.").
QCoro::Task<bool> addToOrder(Product product);

}  // namespace orders
