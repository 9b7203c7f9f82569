#pragma once

#include "pos/product.h"

#include <QString>

#include <vector>

namespace db {
class AppDatabase;
}

namespace pos {

// One line of the open sale: a product and its quantity, counted in the
// line's size ("Fracción": fractions of the package; "Caja": packages).
struct Cart {
  static constexpr const char* kFraccion = "Fracción";
  static constexpr const char* kCaja = "Caja";

  Product product;
  double quantity = 0.0;
  QString selectedSize;

  static QString fraccion() { return QString::fromUtf8(kFraccion); }
  static QString caja() { return QString::fromUtf8(kCaja); }
  // "Fracción" for the stored letter "F", "Caja" for any other.
  static QString sizeOfLetter(const QString& fraccionLetter);
  // A size as given by a caller: "Fracción" stays, anything else is "Caja".
  static QString normalisedSize(const QString& size);

  bool isFraccion() const { return selectedSize == fraccion(); }
  // The stored letter of the size: "F" or "C".
  QString fraccionLetter() const { return isFraccion() ? QStringLiteral("F") : QStringLiteral("C"); }

  // The lines of the session's open sale (company, the user's till, login),
  // the newest one when there are several, priced with the till's price list
  // and stocked from its warehouse. Lines whose product is gone are left out;
  // no open sale gives no lines.
  static std::vector<Cart> getFromDatabase(db::AppDatabase& database);
};

}  // namespace pos
