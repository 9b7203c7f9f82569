#pragma once

#include "db/tables/formas_pago.h"

#include <QString>

namespace db {

class AppDatabase;

// The letters of `formas_pago.indicador` and what selling does with them:
// "E" is the cash form, "N" needs a named customer and counts against the
// customer's credit, "T" and "N" carry a surcharge. Letters compare exactly.
class PaymentForms {
 public:
  static constexpr const char* kCash = "E";
  static constexpr const char* kCredit = "N";
  static constexpr const char* kSurcharge = "T";
  // The code of the cash payment row when the company has no "E" form.
  static constexpr const char* kFallbackCashCode = "EF";

  static bool isCash(const QString& indicador);
  static bool needsNamedCustomer(const QString& indicador);
  static bool carriesSurcharge(const QString& indicador);
  // The surcharge percentage that choosing the form applies to the cart:
  // its `recargo` when the form carries one and it is above 0, else 0.
  static double surchargeOf(const FormasPagoData& form);
  // Whether a payment in `form` counts against the credit of a customer with
  // ledger account `ctamayorcliente`.
  static bool countsAgainstCredit(const FormasPagoData& form, const QString& ctamayorcliente);

  // The `codigo` of the company's cash form, whatever its state; of several
  // the lowest code, so that the choice is the same on every run. "EF" when
  // the company has none.
  static QString cashFormCode(AppDatabase& database, const QString& empresa);
};

}  // namespace db
