#pragma once

#include "db/app_database.h"

#include <QString>

namespace db {

// Document numbers: one more than the company's highest number in the table
// (1 for the first). No numbering is automatic; writers call these.
qint64 nextVentaId(AppDatabase& database, const QString& empresaId);
qint64 nextVentaLinea(AppDatabase& database, const QString& empresaId, qint64 ventaId);
qint64 nextCarttempId(AppDatabase& database, const QString& empresaId);
qint64 nextOrdenId(AppDatabase& database, const QString& empresaId);
// The next order number as text: one more than the company's order numbers
// read as integers (leading digits; anything else counts as 0).
QString nextOrdenNumero(AppDatabase& database, const QString& empresaId);

}  // namespace db
