#pragma once

// Every read and write of the synchronisation on the local database, in one
// place: the catalogue counts, the product images and the pending customers,
// orders and sales with their state letters.
#include "db/app_database.h"
#include "db/database_worker.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace backend {

class SyncStore {
 public:
  explicit SyncStore(db::AppDatabase& database) : _db(database) {}

  db::AppDatabase& database() { return _db; }
  // The synchronisation's worker, with its own connection: the large
  // downloads are read and written there (made at the first use).
  db::DatabaseWorker& worker();

  // Whether the company has rows in `clientes`, `productos` and `precios`: 1 or 0 each.
  std::vector<qint64> catalogueCounts(const QString& company);

  // Product images.
  std::vector<db::Producto> productsWithImages(const QString& company, const std::optional<QDateTime>& since);
  void storeImage(const QString& company, const QString& id, const QByteArray& bytes);

  // The customer of `idt` in the company, or none.
  std::optional<db::Cliente> customerByIdt(const QString& company, const QString& idt);

  // Customers created here and not yet accepted (but those kept below).
  std::vector<db::Cliente> pendingCustomers(const QString& company);
  void writeCustomerState(const db::Cliente& customer, const QString& letter, const std::optional<QString>& code);
  // The back end accepted the customer: "A" with its code.
  void acceptCustomer(const db::Cliente& customer, const QString& code);

  // Pending customers, orders and sales are lists: a row that cannot be read
  // is left out (and logged). The lines and payments of a document being sent
  // are read strictly: one that cannot be read fails that document's upload.

  // Orders, through the claims shared with the order area's manual send.
  std::vector<db::Ordene> pendingOrders(const QString& company);
  bool claimOrder(const db::Ordene& order);    // "P" -> "E"; false when someone else holds it
  bool restoreOrder(const db::Ordene& order);  // "E" -> "P"
  int releaseSendingOrders(const QString& company);  // "E" orders no send of this run holds -> "P"
  std::vector<db::Ordenes1Data> orderLines(const db::Ordene& order);
  void acceptOrder(const db::Ordene& order, const QString& documento);

  // Sales pending or failed (but those kept below).
  std::vector<db::VentaspData> pendingSales(const QString& company);
  std::vector<db::Ventasp1Data> saleLines(const QString& company, qint64 id);
  std::vector<db::Ventasp2Data> salePayments(const QString& company, qint64 id);
  std::optional<QString> tillWarehouse(const QString& company, const QString& caja);
  void writeSaleState(const db::VentaspData& sale, const QString& letter, const QString& text);
  // The back end accepted the sale: "E" with its message.
  void acceptSale(const db::VentaspData& sale, const QString& text);

  // A customer, order or sale the back end accepted while its new state could
  // not be stored (a full disk) is never posted again: the accept above raises
  // the failure and keeps the write, exactly as it was to be (db::KeptStates;
  // an order with its hold), and this writes what is kept. Gives the number
  // written; the first write that fails is raised, and it and the rest stay kept.
  int storeKeptAnswers();

 private:
  db::AppDatabase& _db;
  std::unique_ptr<db::DatabaseWorker> _worker;
};

}  // namespace backend
