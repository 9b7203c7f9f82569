#pragma once

#include "db/tables/ventasp.h"

#include <QString>

#include <optional>

namespace db {
class AppDatabase;
}

namespace pos {

// The cashier's open sale: the `ventasp` row of company, till and login with
// status "A". Should a file hold two (left by an older version), the newest
// is the open sale, for loading, adding and parking alike.
class OpenSale {
 public:
  OpenSale() = delete;

  static constexpr const char* kOpen = "A";

  static std::optional<db::VentaspData> find(db::AppDatabase& database, const QString& empresa, const QString& caja,
                                             const QString& login);
};

}  // namespace pos
