#pragma once

#include "db/tables/cajas.h"

#include <QString>

#include <optional>

namespace db {

class AppDatabase;

// The till of the session: the `cajas` row of the session's company whose
// `caja` is the `caja` of the logged-in user's `usuarios` row. It gives the
// VAT, transaction type, surcharge, price list, warehouse, the ceiling of a
// sale without a named customer and the ticket's series and sequence.
class SessionTill {
 public:
  // The till of a user without a `usuarios` row.
  static constexpr const char* kDefaultTill = "001";
  // The warehouse, price list and transaction type used without a till row.
  static constexpr const char* kDefaultCode = "01";

  // The `caja` of the user's row (login compared exactly), "001" without a row.
  static QString tillCode(AppDatabase& database, const QString& login);
  // The till row of the company and the user's till; none when there is none.
  static std::optional<Caja> find(AppDatabase& database, const QString& empresa, const QString& login);

  // What the readers take from the till, with their values for a missing row.
  static QString warehouseOf(const std::optional<Caja>& till);    // `bodega`, "01"
  static QString priceListOf(const std::optional<Caja>& till);    // `tipo_precio`, "01"
  static QString transactionTypeOf(const std::optional<Caja>& till);  // `tipotrx`, "01"
  static QString surchargeCodeOf(const std::optional<Caja>& till);    // `recargo`, empty
  static double vatPercentOf(const std::optional<Caja>& till);         // `porcentaje_iva`, 0
  // Whether a sale of `total` needs a named customer: only a ceiling above 0 applies.
  static bool needsNamedCustomer(const std::optional<Caja>& till, double total);
};

}  // namespace db
