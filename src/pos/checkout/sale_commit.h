#pragma once

#include "db/tables/ventasp1.h"
#include "pos/checkout/payment_check.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}

namespace pos {

class CartController;

// Closes the cashier's open sale: checks the payments against the forms, the
// customer's credit and the final-consumer limit, then marks the header
// closed with customer, net and change, rewrites the payment rows, lowers the
// stock of the till's warehouse and adds credit payments to the customer's
// consumption. Every read and write runs in one transaction without waiting,
// so a failure leaves the sale open and untouched, and a second commit of the
// same sale finds no open sale.
class SaleCommit {
 public:
  struct Request {
    std::vector<PaymentEntry> pagos;
    double cash = 0.0;
    double total = 0.0;
    // The chosen customer's map ("idt" ...); none for the final consumer.
    std::optional<QVariantMap> cliente;
    QDateTime now = QDateTime::currentDateTime();
  };

  enum class Result { committed, refused, noOpenSale };

  struct Outcome {
    Result result = Result::refused;
    QString message;   // the refusal's notice
    qint64 ventaId = 0;
    QString caja;      // the till code, for the ticket
    double change = 0.0;
    double imbalance = 0.0;  // what the payment repair reports
  };

  static Outcome commit(CartController& cart, const Request& request);

  // The fractions one line of a committed sale takes from the stock of the
  // till's warehouse, before the stock's floor at 0 (stock counts fractions).
  static double stockQuantity(db::AppDatabase& database, const QString& empresa, const db::Ventasp1Data& line);
};

}  // namespace pos
