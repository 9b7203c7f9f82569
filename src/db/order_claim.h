#pragma once

#include "db/app_database.h"

#include <QDateTime>
#include <QString>

namespace db {

// Claims an order for sending: sets `estado` from "P" to "E" (with
// `updated_at`) only while it is still "P". True when this call changed the
// row; false when another sender claimed it first or it is not pending.
bool claimOrden(AppDatabase& database, const QString& empresaId, qint64 ordenId,
                const QDateTime& now = QDateTime::currentDateTime());

}  // namespace db
