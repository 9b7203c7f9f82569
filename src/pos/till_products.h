#pragma once

#include "pos/product.h"

#include <QString>

namespace db {
class AppDatabase;
}

namespace pos {

// Builds the selling product of a catalogue row for one till: the price row
// of the till's price list, the stock row of its warehouse and the picture.
class TillProducts {
 public:
  TillProducts() = delete;

  static Product build(db::AppDatabase& database, const QString& empresa, const db::Producto& producto,
                       const QString& priceList, const QString& warehouse);
};

}  // namespace pos
