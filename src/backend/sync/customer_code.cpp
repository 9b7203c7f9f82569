#include "backend/sync/customer_code.h"

#include "backend/sync/sync_store.h"
#include "db/kept_states.h"

namespace backend {

QString documentCustomerCode(db::AppDatabase& database, const QString& company, const QString& idt,
                             const QString& fallback) {
  try {
    std::optional<db::Cliente> customer = SyncStore(database).customerByIdt(company, idt);
    if (!customer) return fallback;
    // The code the back end gave in this run, also while the disk has had no
    // room to store it yet.
    customer = db::KeptStates::shown(database, *customer);
    if (!customer->cliente.trimmed().isEmpty()) return customer->cliente;
    return customer->idt;
  } catch (...) {
    return fallback;
  }
}

}  // namespace backend
