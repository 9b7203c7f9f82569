#pragma once

#include <QString>

namespace db {
class AppDatabase;
}

namespace backend {

// The customer code that a sale or an order sends for the customer whose
// identification is `idt`: the company's `clientes` row's `cliente` when it is
// not blank (sent as stored, or as the back end gave it while that is not
// stored yet, db::KeptStates), else the row's `idt`; `fallback` when there is
// no such row or the lookup fails.
QString documentCustomerCode(db::AppDatabase& database, const QString& company, const QString& idt,
                             const QString& fallback);

}  // namespace backend
