#pragma once

#include "orders/order_line.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}

namespace orders {

// What one saved order is made of.
struct OrderToWrite {
  QString company;
  QString cliente;        // the customer's `idt`
  QString vendedor;
  std::optional<QString> notas;  // none or empty: stored as NULL
  QString puntoentrega;
  std::vector<std::shared_ptr<const OrderLine>> lines;
};

// Writes an order into `ordenes` (header, state "P") and `ordenes1` (one row
// per line, numbered from 1) in one transaction: all rows or none. The id and
// the order number are the next ones of the company, counted separately and
// read inside the same transaction.
class OrderWriter {
 public:
  struct Written {
    qint64 id = 0;
    QString noorden;
  };
  // Throws on any failure; nothing is stored then.
  static Written write(db::AppDatabase& database, const OrderToWrite& order);
};

}  // namespace orders
