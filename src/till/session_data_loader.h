#pragma once

#include <qcorotask.h>

namespace db {
class AppDatabase;
}

namespace till {

// The reads of the data-loading step: the till's products, the categories
// and the lines of the cashier's open sale, each kept for the session by the
// selling area. The start-up registers an implementation by type in the
// service locator; without one the step reads nothing (counts 0).
class SessionDataLoader {
 public:
  virtual ~SessionDataLoader() = default;
  // Each reads its list, keeps it, and yields how many entries it read; a
  // failed read throws.
  virtual QCoro::Task<int> loadProducts(db::AppDatabase& database) = 0;
  virtual QCoro::Task<int> loadCategories(db::AppDatabase& database) = 0;
  virtual QCoro::Task<int> loadCart(db::AppDatabase& database) = 0;
};

}  // namespace till
