#include "db/order_claim.h"

#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace db {
namespace {

const QString kPending = QStringLiteral("P");
const QString kSending = QStringLiteral("E");
const QString kSent = QStringLiteral("X");

// One held order: its database (the file, or the object of an in-memory
// one), company and id.
using Hold = std::tuple<QString, QString, qint64>;

std::mutex& holdsMutex() {
  static std::mutex mutex;
  return mutex;
}

// The held orders, each with the acceptance still to be written when the
// back end accepted it while the database could not take the write.
std::map<Hold, std::optional<OrdenesCompanion>>& holds() {
  static std::map<Hold, std::optional<OrdenesCompanion>> held;
  return held;
}

QString whereOf(const AppDatabase& database) {
  const Connection& connection = database.connection();
  return connection.inMemory() ? QStringLiteral("memory:") + QString::number(reinterpret_cast<quintptr>(&database), 16)
                               : connection.path();
}

Hold holdOf(const AppDatabase& database, const QString& empresaId, qint64 id) {
  return {whereOf(database), empresaId, id};
}

void hold(const Hold& h) {
  std::lock_guard lock(holdsMutex());
  holds().try_emplace(h);
}

void keepAccepted(const Hold& h, const OrdenesCompanion& change) {
  std::lock_guard lock(holdsMutex());
  holds()[h] = change;
}

void drop(const Hold& h) {
  std::lock_guard lock(holdsMutex());
  holds().erase(h);
}

void writeAccepted(AppDatabase& database, const QString& empresaId, qint64 id, const OrdenesCompanion& change) {
  OrdenesTable& t = database.ordenes();
  database.update(t, t.empresaId.eq(empresaId) && t.id.eq(id), change);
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
  const Hold h = holdOf(database, empresaId, id);
  try {
    writeAccepted(database, empresaId, id, change);
  } catch (...) {
    keepAccepted(h, change);
    throw;
  }
  drop(h);
}

int OrderClaims::storeAccepted(AppDatabase& database) {
  std::vector<std::pair<Hold, OrdenesCompanion>> kept;
  {
    const QString where = whereOf(database);
    std::lock_guard lock(holdsMutex());
    for (const auto& [h, change] : holds()) {
      if (change && std::get<0>(h) == where) kept.emplace_back(h, *change);
    }
  }
  int stored = 0;
  for (const auto& [h, change] : kept) {
    writeAccepted(database, std::get<1>(h), std::get<2>(h), change);
    drop(h);
    ++stored;
  }
  return stored;
}

int OrderClaims::releaseInterrupted(AppDatabase& database, const QString& empresaId) {
  OrdenesTable& t = database.ordenes();
  const std::vector<Ordene> sending = database.select(t).where(t.empresaId.eq(empresaId) && t.estado.eq(kSending)).get();
  int released = 0;
  for (const Ordene& order : sending) {
    if (isHeld(database, empresaId, order.id)) continue;
    released += move(database, empresaId, order.id, kSending, kPending, QDateTime::currentDateTime());
  }
  return released;
}

bool OrderClaims::isHeld(const AppDatabase& database, const QString& empresaId, qint64 id) {
  std::lock_guard lock(holdsMutex());
  return holds().count(holdOf(database, empresaId, id)) > 0;
}

void OrderClaims::forgetRunForTests() {
  std::lock_guard lock(holdsMutex());
  holds().clear();
}

}  // namespace db
