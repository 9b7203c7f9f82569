#pragma once

#include "db/tables/precios.h"
#include "db/tables/precios2.h"

#include <QString>

#include <optional>

namespace db {

class AppDatabase;

// How a product is priced from `precios` (one row per price list) and
// `precios2` (one quantity range per product, both ends included).
class PriceRules {
 public:
  // The price list used where none is set (no till row, no customer list).
  static constexpr const char* kDefaultPriceList = "01";

  // `code`, or "01" when it is empty.
  static QString priceListOr(const QString& code);

  // Whether the range holds `quantity`: unidesde <= quantity <= unihasta.
  static bool inRange(const Precios2Data& range, double quantity);

  // The price row of the product in the list (codes compared exactly).
  static std::optional<Precio> priceFor(AppDatabase& database, const QString& empresa, const QString& producto,
                                        const QString& priceList);
  // The quantity range of the product that holds `quantity`, if any.
  static std::optional<Precios2Data> rangeFor(AppDatabase& database, const QString& empresa, const QString& producto,
                                              double quantity);
};

}  // namespace db
