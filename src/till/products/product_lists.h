#pragma once

#include "pos/product.h"

#include <QString>

#include <vector>

namespace db {
class AppDatabase;
}

namespace till {

// The till's product lists read for the screens: the first page that the
// data-loading step keeps for the session, and the similar products of the
// product detail. Both price and stock by the session till (the `cajas` row
// of the company and of the logged-in user's till, "001" without a user row;
// price list and warehouse "01" without a till row).
class ProductLists {
 public:
  ProductLists() = delete;

  static constexpr int kFirstPageSize = 20;
  static constexpr int kSimilarSize = 10;

  // At most 20 active products of the company with a positive price in the
  // till's price list. A failing read reaches the caller.
  static std::vector<pos::Product> getListFromDatabase(db::AppDatabase& database);

  // At most 10 active products of class `clase` other than `producto`, with
  // a positive price, keeping only those with stock above 0 (the limit
  // applies before that test). Never fails: a failure is logged and gives
  // an empty list.
  static std::vector<pos::Product> getSimilarProducts(db::AppDatabase& database, const QString& producto,
                                                      const QString& clase);
};

}  // namespace till
