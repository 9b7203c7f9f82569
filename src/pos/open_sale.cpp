/*
 * Finds the open sale with one query on company, till, login and status; descending ids put the
 * newest row first, and no match gives an empty optional.
 */
#include "pos/open_sale.h"

#include "db/app_database.h"

namespace pos {

std::optional<db::VentaspData> OpenSale::find(db::AppDatabase& database, const QString& empresa, const QString& caja,
                                              const QString& login) {
  const db::VentaspTable& ventasp = database.ventasp();
  return database.select(ventasp)
      .where(ventasp.empresaId.eq(empresa) && ventasp.caja.eq(caja) && ventasp.idLogin.eq(login) &&
             ventasp.status.eq(QString::fromLatin1(kOpen)))
      .orderBy({ventasp.id.desc()})
      .getFirstOrNull();
}

}  // namespace pos
