#include "backend/sync/customer_code.h"

#include "backend/sync/sync_store.h"

namespace backend {

QString documentCustomerCode(db::AppDatabase& database, const QString& company, const QString& idt,
                             const QString& fallback) {
  try {
    const std::optional<db::Cliente> customer = SyncStore(database).customerByIdt(company, idt);
    if (!customer) return fallback;
    if (!customer->cliente.trimmed().isEmpty()) return customer->cliente;
    return customer->idt;
  } catch (...) {
    return fallback;
  }
}

}  // namespace backend
