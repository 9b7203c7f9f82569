#pragma once

#include <nlohmann/json.hpp>

#include <qcorotask.h>

namespace db {
class AppDatabase;
}

namespace pos {

// Prints the close ticket on the company's printer: the close template filled
// from the back end's report, sent as raw text; the rendered copy is written
// when the printer parameters ask for it. The print result is not shown.
QCoro::Task<void> printCloseTicket(db::AppDatabase& database, nlohmann::ordered_json counts, nlohmann::ordered_json summary);

}  // namespace pos
