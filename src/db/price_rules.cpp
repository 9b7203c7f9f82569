/*
 * Looks up a product's price row and quantity range by company and product, giving none when
 * nothing matches. priceFor compares the list code as it gets it, so a code that may be empty goes
 * through priceListOr first.
 */
#include "db/price_rules.h"

#include "db/app_database.h"

namespace db {

QString PriceRules::priceListOr(const QString& code) {
  return code.isEmpty() ? QString::fromLatin1(kDefaultPriceList) : code;
}

bool PriceRules::inRange(const Precios2Data& range, double quantity) {
  return range.unidesde <= quantity && quantity <= range.unihasta;
}

std::optional<Precio> PriceRules::priceFor(AppDatabase& database, const QString& empresa, const QString& producto,
                                           const QString& priceList) {
  const PreciosTable& precios = database.precios();
  return database.select(precios)
      .where(precios.empresaId.eq(empresa) && precios.producto.eq(producto) && precios.codigo.eq(priceList))
      .getSingleOrNull();
}

// Puts inRange's closed interval into SQL, so the two must change together: a range of 6 to 12
// holds 6 and 12 but not 12.5.
std::optional<Precios2Data> PriceRules::rangeFor(AppDatabase& database, const QString& empresa,
                                                 const QString& producto, double quantity) {
  const Precios2Table& ranges = database.precios2();
  return database.select(ranges)
      .where(ranges.empresaId.eq(empresa) && ranges.producto.eq(producto) && ranges.unidesde.le(quantity) &&
             ranges.unihasta.ge(quantity))
      .getFirstOrNull();
}

}  // namespace db
