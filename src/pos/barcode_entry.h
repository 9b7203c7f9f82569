#pragma once

#include "db/tables/productos.h"

#include <QString>

#include <optional>

namespace db {
class AppDatabase;
}

namespace pos {

class CartController;

// Adding a product by a typed or scanned code.
class BarcodeEntry {
 public:
  BarcodeEntry() = delete;

  // The company's product whose code, barcode, count code or extra barcode
  // (in that order of precedence) is exactly `code`.
  static std::optional<db::Producto> lookup(db::AppDatabase& database, const QString& empresa, const QString& code);

  // Trims the code; a blank code does nothing and gives none. Otherwise adds
  // one unit of the product (one more on its line when the cart has one) and
  // gives the notice to show: "Producto no encontrado: <code>"; "Producto
  // agregado al carrito", with the product's discount when it has one, only
  // when the quantity changed; a stock notice when the line already holds
  // the product's stock; an empty text when the add refused with a notice of
  // its own. A database failure reaches the caller.
  static std::optional<QString> handleBarcode(CartController& controller, const QString& code);
};

}  // namespace pos
