#pragma once

// While it lives, db::KeptStates holds only what the test puts there and
// tries nothing on its own (no retry); it forgets everything at the end.
#include "db/kept_states.h"

#include <QDateTime>

#include <chrono>

namespace testsupport {

class KeptStatesScope {
 public:
  KeptStatesScope() { db::KeptStates::setRetryIntervalForTests(std::chrono::hours(1)); }
  ~KeptStatesScope() {
    db::KeptStates::forgetRunForTests();
    db::KeptStates::setRetryIntervalForTests(db::KeptStates::kRetryInterval);
  }
  KeptStatesScope(const KeptStatesScope&) = delete;
  KeptStatesScope& operator=(const KeptStatesScope&) = delete;
};

// A closed sale `id` of `company`, pending ("P") in `database`, whose "E"
// ("Venta registrada") the back end gave while the disk had no room for it.
inline void keepASaleAcceptedWhileTheDiskWasFull(db::AppDatabase& database, const QString& company, qint64 id) {
  const QDateTime now = QDateTime::currentDateTime();
  database.insert(database.ventasp(),
                  db::VentaspData{.empresaId = company, .id = id, .fecha = now, .caja = "001", .tipotrx = "01",
                                  .idLogin = "ana", .status = "C", .estado = "P", .updatedAt = now}
                      .toCompanion());
  db::VentaspCompanion accepted;
  accepted.estado = QStringLiteral("E");
  accepted.errormsg = std::optional<QString>(QStringLiteral("Venta registrada"));
  accepted.updatedAt = now;
  db::KeptStates::keepSale(database, company, id, accepted);
}

}  // namespace testsupport
