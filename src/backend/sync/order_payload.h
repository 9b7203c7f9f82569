#pragma once

// The order upload payload of a stored order, as the synchronisation and the
// order area's manual send both post it.
#include "backend/sync/sync_payloads.h"
#include "db/app_database.h"

#include <vector>

namespace backend {

// The payload of `order` and its `lines` (in the order read), with the
// customer code looked up in the order's company (the order's own `cliente`
// when no customer matches).
PayloadJson orderUploadPayload(db::AppDatabase& database, const db::Ordene& order,
                               const std::vector<db::Ordenes1Data>& lines);

}  // namespace backend
