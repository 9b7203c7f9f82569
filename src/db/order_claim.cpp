/*
 * Moves an order between its states with updates that name the state they expect, and mirrors the
 * claims of this run in one process-wide set behind a mutex. A claim wins the row first and then
 * enters the set; giving up, accepting or releasing takes it out. The row outlives the process and
 * the set does not, which is how an interrupted send is recognised after a restart.
 */
#include "db/order_claim.h"

#include "db/kept_states.h"

#include <mutex>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace db {
namespace {

const QString kPending = QStringLiteral("P");
const QString kSending = QStringLiteral("E");
const QString kSent = QStringLiteral("X");

// One held order: its database's place, company and id.
using Hold = std::tuple<QString, QString, qint64>;

// Guards the set below. It is not recursive, so hold, drop and isHeld must not be called by code
// that already has it locked.
std::mutex& holdsMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<Hold>& holds() {
  static std::set<Hold> held;
  return held;
}

Hold holdOf(const Database& database, const QString& empresaId, qint64 id) {
  return {database.place(), empresaId, id};
}

void hold(const Hold& h) {
  std::lock_guard lock(holdsMutex());
  holds().insert(h);
}

void drop(const Hold& h) {
  std::lock_guard lock(holdsMutex());
  holds().erase(h);
}

// Moves the order from `from` to `to` while it is still `from`.
int move(AppDatabase& database, const QString& empresaId, qint64 id, const QString& from, const QString& to,
         const QDateTime& now) {
  OrdenesTable& t = database.ordenes();
  OrdenesCompanion change;
  change.estado = to;
  change.updatedAt = now;
  return database.update(t, t.empresaId.eq(empresaId) && t.id.eq(id) && t.estado.eq(from), change);
}

}  // namespace

bool OrderClaims::claim(AppDatabase& database, const QString& empresaId, qint64 id, const QDateTime& now) {
  // The row count decides the race: the second of two senders finds no row still "P", gets 0 and
  // leaves without touching the set.
  if (move(database, empresaId, id, kPending, kSending, now) == 0) return false;
  hold(holdOf(database, empresaId, id));
  return true;
}

bool OrderClaims::restore(AppDatabase& database, const QString& empresaId, qint64 id) {
  // Given up first: should the write fail, the order is one that no send
  // holds, and the next start of the synchronisation puts it back.
  drop(holdOf(database, empresaId, id));
  return move(database, empresaId, id, kSending, kPending, QDateTime::currentDateTime()) > 0;
}

void OrderClaims::accept(AppDatabase& database, const QString& empresaId, qint64 id, const QString& documento) {
  OrdenesCompanion change;
  change.estado = kSent;
  change.updatedAt = QDateTime::currentDateTime();
  if (!documento.isEmpty()) change.noorden = documento;
  try {
    OrdenesTable& t = database.ordenes();
    // No condition on `estado` here, unlike the other moves: the back end's acceptance stands
    // whatever state the row is in.
    database.update(t, t.empresaId.eq(empresaId) && t.id.eq(id), change);
  } catch (...) {
    // The kept change carries the `updatedAt` taken above, and the rethrow skips the release
    // below, which is what leaves the order held.
    KeptStates::keepOrder(database, empresaId, id, change);
    throw;
  }
  release(database, empresaId, id);
}

void OrderClaims::release(const Database& database, const QString& empresaId, qint64 id) {
  drop(holdOf(database, empresaId, id));
}

int OrderClaims::releaseInterrupted(AppDatabase& database, const QString& empresaId) {
  OrdenesTable& t = database.ordenes();
  const std::vector<Ordene> sending = database.select(t).where(t.empresaId.eq(empresaId) && t.estado.eq(kSending)).get();
  int released = 0;
  for (const Ordene& order : sending) {
    if (isHeld(database, empresaId, order.id)) continue;
    // The move checks "E" again, so an order that changed since the select adds 0: of three read,
    // with one held and one by now "X", the result is 1.
    released += move(database, empresaId, order.id, kSending, kPending, QDateTime::currentDateTime());
  }
  return released;
}

bool OrderClaims::isHeld(const AppDatabase& database, const QString& empresaId, qint64 id) {
  std::lock_guard lock(holdsMutex());
  return holds().count(holdOf(database, empresaId, id)) > 0;
}

void OrderClaims::forgetRunForTests() {
  {
    // The inner block unlocks before KeptStates is called, so the two never nest.
    std::lock_guard lock(holdsMutex());
    holds().clear();
  }
  KeptStates::forgetRunForTests();
}

}  // namespace db
