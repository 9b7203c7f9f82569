/*
 * Finds the customer code under the order's own company before orderPayload builds the body,
 * passing `cliente` as the fallback too.
 */
#include "backend/sync/order_payload.h"

#include "backend/sync/customer_code.h"

namespace backend {

PayloadJson orderUploadPayload(db::AppDatabase& database, const db::Ordene& order,
                               const std::vector<db::Ordenes1Data>& lines) {
  const QString code = documentCustomerCode(database, order.empresaId, order.cliente, order.cliente);
  return orderPayload(order, lines, code);
}

}  // namespace backend
