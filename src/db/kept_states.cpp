#include "db/kept_states.h"

#include "db/order_claim.h"
#include "platform/failure_text.h"
#include "platform/log.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

namespace db {
namespace {

using CustomerKey = std::pair<QString, QString>;  // company, idt
using RecordKey = std::pair<QString, qint64>;      // company, id

// What is kept for one database place.
struct Place {
  AppDatabase* owner = nullptr;  // the object that writes it (on the keeping thread), none once it closed
  std::map<CustomerKey, ClientesCompanion> customers;
  std::map<RecordKey, VentaspCompanion> sales;
  std::map<RecordKey, OrdenesCompanion> orders;
  std::map<QString, KeptStates::Write> writes;
  bool failing = false;  // the last try failed, and said so in the log
  int records() const { return static_cast<int>(customers.size() + sales.size() + orders.size()); }
  bool empty() const { return records() == 0 && writes.empty(); }
};

struct Registry {
  std::mutex mutex;
  std::map<QString, Place> places;  // by Database::place()
  std::atomic<bool> anyKept{false};  // places is not empty (read without the lock on every write)
  QObject* context = nullptr;        // lives on the keeping thread
  QTimer* retry = nullptr;
  std::chrono::milliseconds interval = KeptStates::kRetryInterval;
  bool queued = false;  // a try after a write is on its way
  // Told once nothing waits to be written (whenAllWritten).
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> whenWritten;
};

// True on a thread while it writes what is kept: those writes are no news.
thread_local bool tStoring = false;

// Never destroyed: a database object may close after static destruction began.
Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

void put(AppDatabase& database, const CustomerKey& key, const ClientesCompanion& change) {
  auto& t = database.clientes();
  database.update(t, t.empresaId.eq(key.first) && t.idt.eq(key.second), change);
}

void put(AppDatabase& database, const RecordKey& key, const VentaspCompanion& change) {
  auto& t = database.ventasp();
  database.update(t, t.empresaId.eq(key.first) && t.id.eq(key.second), change);
}

void put(AppDatabase& database, const RecordKey& key, const OrdenesCompanion& change) {
  auto& t = database.ordenes();
  database.update(t, t.empresaId.eq(key.first) && t.id.eq(key.second), change);
  // Written: the order is sent and no send of this run holds it any more.
  OrderClaims::release(database, key.first, key.second);
}

void put(AppDatabase& database, const QString&, const KeptStates::Write& kept) { kept.write(database); }

using platform::failureText;

bool anyToWriteLocked(const Registry& r) {
  for (const auto& [where, place] : r.places) {
    if (place.owner) return true;
  }
  return false;
}

// Queues the calls waiting for nothing to wait to be written; the lock is
// held by the caller.
void tellAllWrittenLocked(Registry& r) {
  for (auto& [receiver, then] : r.whenWritten) {
    if (receiver) QMetaObject::invokeMethod(receiver.data(), std::move(then), Qt::QueuedConnection);
  }
  r.whenWritten.clear();
}

// Runs on the keeping thread; the lock is held by the caller.
void updateRetryLocked(Registry& r) {
  r.anyKept.store(!r.places.empty(), std::memory_order_release);
  // The timer is the keeping thread's; elsewhere the next try there sees to it.
  if (!r.retry || QThread::currentThread() != r.context->thread()) return;
  if (!anyToWriteLocked(r)) {
    r.retry->stop();
    tellAllWrittenLocked(r);
  } else if (!r.retry->isActive()) {
    r.retry->start(r.interval);
  }
}

void updateRetry() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  updateRetryLocked(r);
}

// Writes, one record after the other, what is kept of one kind.
template <class Key, class Change>
int storeKind(AppDatabase& database, const QString& where, std::map<Key, Change> Place::*kind) {
  Registry& r = registry();
  int stored = 0;
  for (;;) {
    std::pair<Key, Change> next;
    {
      std::lock_guard lock(r.mutex);
      const auto it = r.places.find(where);
      if (it == r.places.end() || (it->second.*kind).empty()) break;
      next = *(it->second.*kind).begin();
    }
    put(database, next.first, next.second);
    std::lock_guard lock(r.mutex);
    if (const auto it = r.places.find(where); it != r.places.end()) {
      (it->second.*kind).erase(next.first);
      it->second.failing = false;
      if (it->second.empty()) r.places.erase(it);
    }
    ++stored;
  }
  return stored;
}

int tryEverywhere(const QString& moment, bool always, bool last = false);

// Says in the log what stays kept after a try at `moment` failed; `last`: the
// program ends, and says what becomes of each. The lock is held by the caller.
void logStillKept(const Place& place, const QString& moment, const std::exception_ptr& failure, bool last) {
  if (place.records() > 0) {
    platform::logLine(
        QStringLiteral("[DB] %1 registros aceptados por el servidor aún no se pueden guardar con su estado (%2): %3. "
                       "%4")
            .arg(place.records())
            .arg(moment, failureText(failure),
                 last ? QStringLiteral("El programa se cierra: el próximo inicio los enviará de nuevo.")
                      : QStringLiteral("Si el programa se cierra antes, se enviarán de nuevo.")));
  }
  for (const auto& [key, kept] : place.writes) {
    platform::logLine(QStringLiteral("[DB] Aún no se puede guardar %1 (%2): %3. %4")
                          .arg(kept.what, moment, failureText(failure),
                               last ? QStringLiteral("El programa se cierra: ") + kept.ifLost.log + QLatin1Char('.')
                                    : QStringLiteral("Se guardará en cuanto haya espacio.")));
  }
}

// Makes the registry's thread object, on the keeping thread, at the first keep.
void ensureContext(Registry& r) {
  if (r.context) return;
  r.context = new QObject();
  r.retry = new QTimer(r.context);
  QObject::connect(r.retry, &QTimer::timeout, r.context,
                   [] { tryEverywhere(QStringLiteral("reintento"), false); });
}

template <class Key, class Change>
void keep(AppDatabase& database, std::map<Key, Change> Place::*kind, const Key& key, const Change& change) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  ensureContext(r);
  Place& place = r.places[database.place()];
  if (!database.connection().isSecondary()) place.owner = &database;
  (place.*kind).insert_or_assign(key, change);
  updateRetryLocked(r);
}

template <class Key, class Change>
std::optional<Change> find(const Database& database, std::map<Key, Change> Place::*kind, const Key& key) {
  Registry& r = registry();
  if (!r.anyKept.load(std::memory_order_acquire)) return std::nullopt;
  std::lock_guard lock(r.mutex);
  const auto it = r.places.find(database.place());
  if (it == r.places.end()) return std::nullopt;
  const auto found = (it->second.*kind).find(key);
  if (found == (it->second.*kind).end()) return std::nullopt;
  return found->second;
}

template <class Change>
std::vector<qint64> idsOf(const Database& database, std::map<RecordKey, Change> Place::*kind,
                          const QString& empresaId) {
  Registry& r = registry();
  std::vector<qint64> ids;
  if (!r.anyKept.load(std::memory_order_acquire)) return ids;
  std::lock_guard lock(r.mutex);
  const auto it = r.places.find(database.place());
  if (it == r.places.end()) return ids;
  for (const auto& [key, change] : it->second.*kind) {
    if (key.first == empresaId) ids.push_back(key.second);
  }
  return ids;
}

// A present field of a kept change laid over the stored one.
template <class T, class U>
void lay(const FieldValue<T>& kept, U& stored) {
  if (kept.present()) stored = kept.value();
}

// Tries every place with an object to write through. `always`: every failure
// is logged, not only the first of a run of them; `last`: the program ends,
// and what stays kept is posted again by the next start.
int tryEverywhere(const QString& moment, bool always, bool last) {
  Registry& r = registry();
  std::vector<std::pair<QString, AppDatabase*>> owners;
  {
    std::lock_guard lock(r.mutex);
    for (const auto& [where, place] : r.places) {
      if (place.owner) owners.emplace_back(where, place.owner);
    }
  }
  int stored = 0;
  for (const auto& [where, owner] : owners) {
    // Never inside a transaction of the program's own: it comes back.
    if (owner->inTransaction()) continue;
    int now = 0;
    std::exception_ptr failure;
    try {
      now = KeptStates::store(*owner);
    } catch (...) {
      failure = std::current_exception();
    }
    stored += now;
    if (now > 0) {
      platform::logLine(QStringLiteral("[DB] %1 registros aceptados por el servidor guardados con su estado (%2)")
                            .arg(now)
                            .arg(moment));
    }
    if (!failure) continue;
    std::lock_guard lock(r.mutex);
    const auto it = r.places.find(where);
    if (it == r.places.end()) continue;
    if (always || !it->second.failing) logStillKept(it->second, moment, failure, last);
    it->second.failing = true;
  }
  updateRetry();
  return stored;
}

}  // namespace

void KeptStates::keepCustomer(AppDatabase& database, const QString& empresaId, const QString& idt,
                              const ClientesCompanion& change) {
  keep(database, &Place::customers, CustomerKey(empresaId, idt), change);
}

void KeptStates::keepSale(AppDatabase& database, const QString& empresaId, qint64 id, const VentaspCompanion& change) {
  keep(database, &Place::sales, RecordKey(empresaId, id), change);
}

void KeptStates::keepOrder(AppDatabase& database, const QString& empresaId, qint64 id, const OrdenesCompanion& change) {
  keep(database, &Place::orders, RecordKey(empresaId, id), change);
}

void KeptStates::keepWrite(AppDatabase& database, const QString& key, Write write) {
  keep(database, &Place::writes, key, write);
}

bool KeptStates::keepsWrite(const Database& database, const QString& key) {
  return find(database, &Place::writes, key).has_value();
}

platform::ProgramQuit::CutShort KeptStates::recordsCutShort() {
  return {QStringLiteral("ese registro se enviará de nuevo la próxima vez que se inicie el programa"),
          QStringLiteral("el próximo inicio enviará de nuevo lo que el servidor aceptó")};
}

std::vector<platform::ProgramQuit::CutShort> KeptStates::cutShort() {
  Registry& r = registry();
  std::vector<platform::ProgramQuit::CutShort> words;
  if (!r.anyKept.load(std::memory_order_acquire)) return words;
  const auto add = [&words](const platform::ProgramQuit::CutShort& said) {
    if (std::find(words.begin(), words.end(), said) == words.end()) words.push_back(said);
  };
  std::lock_guard lock(r.mutex);
  for (const auto& [where, place] : r.places) {
    if (!place.owner) continue;
    if (place.records() > 0) add(recordsCutShort());
    for (const auto& [key, kept] : place.writes) add(kept.ifLost);
  }
  return words;
}

std::optional<ClientesCompanion> KeptStates::customer(const Database& database, const QString& empresaId,
                                                      const QString& idt) {
  return find(database, &Place::customers, CustomerKey(empresaId, idt));
}

std::optional<VentaspCompanion> KeptStates::sale(const Database& database, const QString& empresaId, qint64 id) {
  return find(database, &Place::sales, RecordKey(empresaId, id));
}

std::optional<OrdenesCompanion> KeptStates::order(const Database& database, const QString& empresaId, qint64 id) {
  return find(database, &Place::orders, RecordKey(empresaId, id));
}

std::vector<qint64> KeptStates::saleIds(const Database& database, const QString& empresaId) {
  return idsOf(database, &Place::sales, empresaId);
}

std::vector<qint64> KeptStates::orderIds(const Database& database, const QString& empresaId) {
  return idsOf(database, &Place::orders, empresaId);
}

VentaspData KeptStates::shown(const Database& database, VentaspData row) {
  if (const std::optional<VentaspCompanion> kept = sale(database, row.empresaId, row.id)) {
    lay(kept->estado, row.estado);
    lay(kept->errormsg, row.errormsg);
    lay(kept->updatedAt, row.updatedAt);
  }
  return row;
}

Ordene KeptStates::shown(const Database& database, Ordene row) {
  if (const std::optional<OrdenesCompanion> kept = order(database, row.empresaId, row.id)) {
    lay(kept->estado, row.estado);
    lay(kept->noorden, row.noorden);
    lay(kept->updatedAt, row.updatedAt);
  }
  return row;
}

Cliente KeptStates::shown(const Database& database, Cliente row) {
  if (const std::optional<ClientesCompanion> kept = customer(database, row.empresaId, row.idt)) {
    lay(kept->estado, row.estado);
    lay(kept->cliente, row.cliente);
    lay(kept->updatedAt, row.updatedAt);
  }
  return row;
}

bool KeptStates::any(const Database& database) {
  Registry& r = registry();
  if (!r.anyKept.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(r.mutex);
  return r.places.count(database.place()) > 0;
}

bool KeptStates::anyToWrite() {
  Registry& r = registry();
  if (!r.anyKept.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(r.mutex);
  return anyToWriteLocked(r);
}

void KeptStates::whenAllWritten(QObject* receiver, std::function<void()> then) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.whenWritten.emplace_back(receiver, std::move(then));
  if (!anyToWriteLocked(r)) tellAllWrittenLocked(r);
}

int KeptStates::store(AppDatabase& database) {
  const QString where = database.place();
  struct Storing {
    bool before = std::exchange(tStoring, true);
    ~Storing() { tStoring = before; }
  } storing;
  int stored = 0;
  // Orders first: each one written gives its hold up.
  stored += storeKind(database, where, &Place::orders);
  stored += storeKind(database, where, &Place::customers);
  stored += storeKind(database, where, &Place::sales);
  // After the states: a write may read them (a close stamps the sales sent).
  stored += storeKind(database, where, &Place::writes);
  updateRetry();
  return stored;
}

int KeptStates::storeEverywhere(const QString& moment) {
  if (!registry().anyKept.load(std::memory_order_acquire)) return 0;
  return tryEverywhere(moment, true);
}

int KeptStates::storeAtQuit() {
  if (!registry().anyKept.load(std::memory_order_acquire)) return 0;
  return tryEverywhere(QStringLiteral("al cerrar el programa"), true, true);
}

void KeptStates::writeSucceeded(AppDatabase& database) {
  Registry& r = registry();
  if (tStoring || !r.anyKept.load(std::memory_order_acquire)) return;
  {
    std::lock_guard lock(r.mutex);
    const auto it = r.places.find(database.place());
    if (it == r.places.end() || !r.context) return;
    // A new object over the file of one that closed writes what it kept.
    if (!it->second.owner && !database.connection().isSecondary() &&
        QThread::currentThread() == r.context->thread()) {
      it->second.owner = &database;
    }
    if (r.queued) return;
    r.queued = true;
  }
  QMetaObject::invokeMethod(
      r.context,
      [] {
        Registry& registry_ = registry();
        {
          std::lock_guard lock(registry_.mutex);
          registry_.queued = false;
        }
        tryEverywhere(QStringLiteral("tras otra escritura"), false);
      },
      Qt::QueuedConnection);
}

void KeptStates::closing(AppDatabase& database) {
  Registry& r = registry();
  if (!r.anyKept.load(std::memory_order_acquire)) return;
  bool owner = false;
  {
    std::lock_guard lock(r.mutex);
    const auto it = r.places.find(database.place());
    owner = it != r.places.end() && it->second.owner == &database;
  }
  if (!owner) return;
  if (!database.inTransaction()) {
    try {
      const int stored = store(database);
      if (stored > 0) {
        platform::logLine(
            QStringLiteral("[DB] %1 registros aceptados por el servidor guardados con su estado (al cerrar la base)")
                .arg(stored));
      }
    } catch (...) {
      const std::exception_ptr failure = std::current_exception();
      std::lock_guard lock(r.mutex);
      if (const auto it = r.places.find(database.place()); it != r.places.end()) {
        logStillKept(it->second, QStringLiteral("al cerrar la base"), failure, false);
      }
    }
  }
  std::lock_guard lock(r.mutex);
  for (auto& [where, place] : r.places) {
    if (place.owner == &database) place.owner = nullptr;
  }
  updateRetryLocked(r);
}

void KeptStates::forgetRunForTests() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.places.clear();
  updateRetryLocked(r);
}

void KeptStates::setRetryIntervalForTests(std::chrono::milliseconds interval) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.interval = interval;
  if (r.retry && r.retry->isActive()) r.retry->start(interval);
}

}  // namespace db
