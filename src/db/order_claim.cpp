#include "db/order_claim.h"

namespace db {

bool claimOrden(AppDatabase& database, const QString& empresaId, qint64 ordenId, const QDateTime& now) {
  OrdenesTable& t = database.ordenes();
  OrdenesCompanion change;
  change.estado = QStringLiteral("E");
  change.updatedAt = now;
  return database.update(t, t.empresaId.eq(empresaId) && t.id.eq(ordenId) && t.estado.eq(QStringLiteral("P")), change) > 0;
}

}  // namespace db
