/*
 * Finds the till row for a company and login, and supplies the values to use when there is none.
 * The user's row gives the till code, and that code with the company selects the till. The
 * remaining methods work only on the optional result, so one lookup can serve them all.
 */
#include "db/session_till.h"

#include "db/app_database.h"

namespace db {

QString SessionTill::tillCode(AppDatabase& database, const QString& login) {
  const auto row = database.rawSelectSingleOrNull(QStringLiteral("SELECT caja FROM usuarios WHERE login = ? LIMIT 1"),
                                                  {login}, {&database.usuarios()});
  if (!row) return QString::fromLatin1(kDefaultTill);
  return row->read<QString>(QStringLiteral("caja"));
}

std::optional<Caja> SessionTill::find(AppDatabase& database, const QString& empresa, const QString& login) {
  const CajasTable& cajas = database.cajas();
  // Two rows with the same company and code raise StateError; neither is picked.
  return database.select(cajas)
      .where(cajas.empresaId.eq(empresa) && cajas.caja.eq(tillCode(database, login)))
      .getSingleOrNull();
}

QString SessionTill::warehouseOf(const std::optional<Caja>& till) {
  return till ? till->bodega : QString::fromLatin1(kDefaultCode);
}

QString SessionTill::priceListOf(const std::optional<Caja>& till) {
  return till ? till->tipoPrecio : QString::fromLatin1(kDefaultCode);
}

QString SessionTill::transactionTypeOf(const std::optional<Caja>& till) {
  return till ? till->tipotrx : QString::fromLatin1(kDefaultCode);
}

QString SessionTill::surchargeCodeOf(const std::optional<Caja>& till) { return till ? till->recargo : QString(); }

double SessionTill::vatPercentOf(const std::optional<Caja>& till) { return till ? till->porcentajeIva : 0.0; }

bool SessionTill::needsNamedCustomer(const std::optional<Caja>& till, double total) {
  // The comparison is strict: with a ceiling of 200, a total of 200 passes and 200.01 needs a
  // name.
  return till && till->valormaxcf > 0.0 && total > till->valormaxcf;
}

}  // namespace db
