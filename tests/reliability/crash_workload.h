#pragma once

// The selling work that the crash-consistency test interrupts, and the
// invariants a database must keep whenever the work stops: one company "001",
// till "001", login "ana", a small catalogue with plenty of stock, and a loop
// of sale commits, parked carts and quotes, carts taken back and catalogue
// batches, each run through the program's own code.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace db {
class AppDatabase;
}

namespace reliability {

// Stock of every product before the first sale: far more than the work sells.
inline constexpr double kInitialStock = 1.0e6;

// The till, user, payment forms, products, prices and stock of the work.
void seedCatalogue(db::AppDatabase& database);

// Runs the work until the process is killed, or for `maxSteps` steps, calling
// `afterStep` after each one. The steps follow `seed`.
void runWork(db::AppDatabase& database, std::uint32_t seed, int maxSteps, const std::function<void()>& afterStep);

// What a database holds after the work stopped.
struct WorkDone {
  int closedSales = 0;
  int savedCarts = 0;
  int cartsTakenBack = 0;
  bool catalogueRewritten = false;
};

// The broken invariants (empty when the database is whole), and what the work did.
QStringList brokenInvariants(db::AppDatabase& database, WorkDone* done = nullptr);

}  // namespace reliability
