/*
 * Derives the rules of a payment form from its indicator alone, and looks up the form a company
 * uses for cash. The credit indicator answers yes to two questions, the named customer and the
 * surcharge.
 */
#include "db/payment_forms.h"

#include "db/app_database.h"

namespace db {

bool PaymentForms::isCash(const QString& indicador) { return indicador == QLatin1String(kCash); }

bool PaymentForms::needsNamedCustomer(const QString& indicador) { return indicador == QLatin1String(kCredit); }

bool PaymentForms::carriesSurcharge(const QString& indicador) {
  return indicador == QLatin1String(kSurcharge) || indicador == QLatin1String(kCredit);
}

// A `recargo` of 5 gives 5 on a surcharge or credit form and 0 on a cash form; a negative one
// gives 0.
double PaymentForms::surchargeOf(const FormasPagoData& form) {
  return carriesSurcharge(form.indicador) && form.recargo > 0.0 ? form.recargo : 0.0;
}

bool PaymentForms::countsAgainstCredit(const FormasPagoData& form, const QString& ctamayorcliente) {
  return needsNamedCustomer(form.indicador) && form.ctamayor == ctamayorcliente;
}

QString PaymentForms::cashFormCode(AppDatabase& database, const QString& empresa) {
  const FormasPagoTable& forms = database.formasPago();
  const auto row = database.select(forms)
                       .where(forms.empresaId.eq(empresa) && forms.indicador.eq(QString::fromLatin1(kCash)))
                       .orderBy({forms.codigo.asc()})
                       .getFirstOrNull();
  // With several cash forms the first by `codigo` wins; with none the caller still gets a code,
  // though no row may bear it.
  return row ? row->codigo : QString::fromLatin1(kFallbackCashCode);
}

}  // namespace db
