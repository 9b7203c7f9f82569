#pragma once

#include <QString>

#include <vector>

namespace db {
class AppDatabase;
}

namespace pos {

class CartController;

// One saved cart offered for taking back.
struct SavedCartOption {
  qint64 id = 0;
  QString status;  // "A" parked cart, "P" quote
  QString notas;
  // "ID: 3   (Activo)" or "ID: 3   (Proforma)".
  QString text() const;
};

// Parked carts and quotes: copies of the cart's lines in `carttemp` under a
// number of the company's own sequence ("A" parked, "P" quote, "X" taken back).
class SavedCarts {
 public:
  SavedCarts() = delete;

  static constexpr const char* kParked = "A";
  static constexpr const char* kQuote = "P";
  static constexpr const char* kTakenBack = "X";

  // Copies the cart's lines under the next number with `notas`, removes the
  // cashier's open sale and empties the cart, as one unit. Returns the number
  // (also when the cart had no lines).
  static qint64 guardar(CartController& controller, bool proforma, const QString& notas);

  // The company's parked carts and quotes, by number, each once.
  static std::vector<SavedCartOption> opciones(db::AppDatabase& database, const QString& empresa);

  // Adds the saved cart's lines to the open sale (each priced anew; a line
  // whose product is gone or has no price is left out), marks the saved cart
  // taken back and reloads the cart, so that it shows the whole open sale.
  // False, with nothing changed, when the number has no parked rows.
  static bool recuperar(CartController& controller, qint64 id);
};

}  // namespace pos
