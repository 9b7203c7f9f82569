#pragma once

#include <QVariantMap>

#include <qcorotask.h>

namespace db {
class AppDatabase;
}

namespace pos {

// Prints a saved quote with the company's printer settings, loaded just
// before the print; answers with the print result map ("ok", "message").
QCoro::Task<QVariantMap> printProformaTicket(db::AppDatabase& database, qint64 proformaId);

}  // namespace pos
