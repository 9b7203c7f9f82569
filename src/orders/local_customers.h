#pragma once

#include "orders/cliente_info.h"

#include <QString>

#include <vector>

namespace db {
class AppDatabase;
}

namespace orders {

// The company's customers in the local table, in the order of the customer
// list (legal name, read through the index `clientes_nombre`).
class LocalCustomers {
 public:
  // The list's bound: what it holds in memory and what a search gives at most.
  static constexpr int kListLimit = 10000;

  // The first `limit` customers.
  static std::vector<ClienteInfo> list(db::AppDatabase& database, const QString& company, int limit);
  // The customers, of the whole table, whose legal name, trade name,
  // identification, code or salesperson contains `text` lower-cased and
  // trimmed, compared lower-cased as the in-memory search compares them
  // (accented capitals included); at most `limit`. On a worker: it reads
  // every customer of the company.
  static std::vector<ClienteInfo> find(db::AppDatabase& database, const QString& company, const QString& text,
                                       int limit);
};

}  // namespace orders
