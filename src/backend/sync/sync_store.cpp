/*
 * Selects the rows a synchronisation cycle sends and records what became of them, as state letters
 * on the rows themselves. Customers and sales are changed here directly through putState, while
 * the changes of an order's state go through db::OrderClaims. When the write that follows an
 * accepted customer or sale fails, the change is handed to db::KeptStates and the error still
 * reaches the caller. The pending lists then leave that row out, and storeKeptAnswers writes the
 * change later.
 */
#include "backend/sync/sync_store.h"

#include "db/kept_states.h"
#include "db/order_claim.h"

namespace backend {
namespace {

// The customer code is set only when one is given, so a change of letter alone carries no code to
// the update.
db::ClientesCompanion customerState(const QString& letter, const std::optional<QString>& code) {
  db::ClientesCompanion companion;
  companion.estado = letter;
  companion.updatedAt = QDateTime::currentDateTime();
  if (code) companion.cliente = *code;
  return companion;
}

// The text goes into errormsg whatever the letter, so an accepted sale replaces the message of an
// earlier failed attempt.
db::VentaspCompanion saleState(const QString& letter, const QString& text) {
  db::VentaspCompanion companion;
  companion.estado = letter;
  companion.errormsg = std::optional<QString>(text);
  companion.updatedAt = QDateTime::currentDateTime();
  return companion;
}

// A customer (company, idt) takes its new state.
void putState(db::AppDatabase& database, const db::Cliente& customer, const db::ClientesCompanion& change) {
  auto& t = database.clientes();
  database.update(t, t.empresaId.eq(customer.empresaId) && t.idt.eq(customer.idt), change);
}

// A sale (company, id) takes its new state.
void putState(db::AppDatabase& database, const db::VentaspData& sale, const db::VentaspCompanion& change) {
  auto& t = database.ventasp();
  database.update(t, t.empresaId.eq(sale.empresaId) && t.id.eq(sale.id), change);
}

}  // namespace

db::DatabaseWorker& SyncStore::worker() {
  if (!_worker) _worker = std::make_unique<db::DatabaseWorker>(_db);
  return *_worker;
}

std::vector<qint64> SyncStore::catalogueCounts(const QString& company) {
  std::vector<qint64> counts;
  // Whether there is any: the first row ends each count, which would
  // otherwise read every customer, product and price of the company.
  for (const char* sql : {"SELECT COUNT(*) AS c FROM (SELECT 1 FROM clientes WHERE empresa_id = ? LIMIT 1)",
                          "SELECT COUNT(*) AS c FROM (SELECT 1 FROM productos WHERE empresa_id = ? LIMIT 1)",
                          "SELECT COUNT(*) AS c FROM (SELECT 1 FROM precios WHERE empresa_id = ? LIMIT 1)"}) {
    // The inner LIMIT 1 caps the count, so a company with 5000 products gives 1 and one with none
    // gives 0. The results keep the order of the queries: customers, products, prices.
    counts.push_back(_db.rawSelectSingle(QString::fromUtf8(sql), {company}).read<qint64>(QStringLiteral("c")));
  }
  return counts;
}

std::vector<db::Producto> SyncStore::productsWithImages(const QString& company, const std::optional<QDateTime>& since) {
  auto& t = _db.productos();
  // With no earlier time the epoch is the lower bound, so products changed at any time since 1970
  // qualify. The bound is inclusive: a product stamped exactly at `since` is fetched again rather
  // than missed.
  const QDateTime from = since ? *since : QDateTime::fromSecsSinceEpoch(0);
  return _db.select(t)
      .where(t.updatedAt.ge(from) && t.empresaId.eq(company) && t.archivoImagen.gt(0))
      .get();
}

void SyncStore::storeImage(const QString& company, const QString& id, const QByteArray& bytes) {
  db::ArchivoCompanion companion;
  companion.empresaId = company;
  companion.id = id;
  companion.imagenBlob = bytes;
  _db.upsert(_db.archivo(), companion);
}

std::optional<db::Cliente> SyncStore::customerByIdt(const QString& company, const QString& idt) {
  auto& t = _db.clientes();
  return _db.select(t).where(t.empresaId.eq(company) && t.idt.eq(idt)).getSingleOrNull();
}

std::vector<db::Cliente> SyncStore::pendingCustomers(const QString& company) {
  auto& t = _db.clientes();
  // A customer is pending only while it has no code, null or empty, and its letter is "P" or "#".
  // A row in state "P" that already carries a code is therefore not posted as new.
  std::vector<db::Cliente> pending =
      _db.select(t)
          .where(t.empresaId.eq(company) && (t.cliente.isNull() || t.cliente.eq(QString())) &&
                 (t.estado.eq(QStringLiteral("P")) || t.estado.eq(QStringLiteral("#"))))
          .get();
  // A kept answer means the back end has accepted this customer although its row still reads as
  // pending; leaving it in would create the customer twice.
  std::erase_if(pending,
                [&](const db::Cliente& c) { return db::KeptStates::customer(_db, c.empresaId, c.idt).has_value(); });
  return pending;
}

void SyncStore::writeCustomerState(const db::Cliente& customer, const QString& letter,
                                   const std::optional<QString>& code) {
  putState(_db, customer, customerState(letter, code));
}

void SyncStore::acceptCustomer(const db::Cliente& customer, const QString& code) {
  // Built before the try so that the write kept after a failure is the very one attempted, with
  // the same letter, code and update time.
  const db::ClientesCompanion change = customerState(QStringLiteral("A"), code);
  try {
    putState(_db, customer, change);
  } catch (...) {
    db::KeptStates::keepCustomer(_db, customer.empresaId, customer.idt, change);
    // Raised again after keeping the change, so the caller learns that the row itself was not
    // updated.
    throw;
  }
}

std::vector<db::Ordene> SyncStore::pendingOrders(const QString& company) {
  auto& t = _db.ordenes();
  return _db.select(t).where(t.empresaId.eq(company) && t.estado.eq(QStringLiteral("P"))).get();
}

// Claim before posting: a false result means another send holds the order, and posting it anyway
// could send it twice.
bool SyncStore::claimOrder(const db::Ordene& order) {
  return db::OrderClaims::claim(_db, order.empresaId, order.id);
}

bool SyncStore::restoreOrder(const db::Ordene& order) {
  return db::OrderClaims::restore(_db, order.empresaId, order.id);
}

int SyncStore::releaseSendingOrders(const QString& company) { return db::OrderClaims::releaseInterrupted(_db, company); }

std::vector<db::Ordenes1Data> SyncStore::orderLines(const db::Ordene& order) {
  auto& t = _db.ordenes1();
  return _db.select(t).where(t.empresaId.eq(order.empresaId) && t.id.eq(order.id)).getAllOrFail();
}

void SyncStore::acceptOrder(const db::Ordene& order, const QString& documento) {
  db::OrderClaims::accept(_db, order.empresaId, order.id, documento);
}

std::vector<db::VentaspData> SyncStore::pendingSales(const QString& company) {
  auto& t = _db.ventasp();
  // Two columns decide: status must be "C", and estado "P" or "#". A sale with estado "P" but
  // another status stays out of the upload.
  std::vector<db::VentaspData> pending =
      _db.select(t)
          .where(t.empresaId.eq(company) && (t.estado.eq(QStringLiteral("P")) || t.estado.eq(QStringLiteral("#"))) &&
                 t.status.eq(QStringLiteral("C")))
          .get();
  std::erase_if(pending,
                [&](const db::VentaspData& v) { return db::KeptStates::sale(_db, v.empresaId, v.id).has_value(); });
  return pending;
}

std::vector<db::Ventasp1Data> SyncStore::saleLines(const QString& company, qint64 id) {
  auto& t = _db.ventasp1();
  return _db.select(t).where(t.empresaId.eq(company) && t.id.eq(id)).orderBy({t.linea.asc()}).getAllOrFail();
}

std::vector<db::Ventasp2Data> SyncStore::salePayments(const QString& company, qint64 id) {
  auto& t = _db.ventasp2();
  return _db.select(t).where(t.empresaId.eq(company) && t.id.eq(id)).getAllOrFail();
}

std::optional<QString> SyncStore::tillWarehouse(const QString& company, const QString& caja) {
  auto& t = _db.cajas();
  const std::optional<db::Caja> till = _db.select(t).where(t.empresaId.eq(company) && t.caja.eq(caja)).getSingleOrNull();
  // No till gives no value, which the caller can tell apart from a till whose bodega is empty.
  if (!till) return std::nullopt;
  return till->bodega;
}

void SyncStore::writeSaleState(const db::VentaspData& sale, const QString& letter, const QString& text) {
  putState(_db, sale, saleState(letter, text));
}

void SyncStore::acceptSale(const db::VentaspData& sale, const QString& text) {
  // For a sale "E" means accepted, unlike an order, where "E" marks a send in progress. The change
  // is built once, so a failed write is kept unaltered.
  const db::VentaspCompanion change = saleState(QStringLiteral("E"), text);
  try {
    putState(_db, sale, change);
  } catch (...) {
    db::KeptStates::keepSale(_db, sale.empresaId, sale.id, change);
    throw;
  }
}

int SyncStore::storeKeptAnswers() { return db::KeptStates::store(_db); }

}  // namespace backend
