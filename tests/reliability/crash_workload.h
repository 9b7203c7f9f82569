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
#include <map>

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

// The same work, without its catalogue batches, beside the synchronisation's
// worker, which stores downloads of products one after the other on a
// connection of its own, as the download does (`EntityStore`: chunks in the
// background that give way to the till's writes); the selling thread records
// each download stored as the last-synchronisation time, as a cycle does.
// Runs until the process is killed. `tick` runs after each step of either
// thread (from that thread), `saleCommitted(id, lines)` after each sale
// committed.
struct WorkReports {
  std::function<void()> tick;
  std::function<void(qint64 id, int lines)> saleCommitted;
};
[[noreturn]] void runWorkWithDownloads(db::AppDatabase& database, std::uint32_t seed, const WorkReports& reports);

// The sales that were reported committed (id and lines) and are not stored
// closed with those lines.
QStringList missingSales(db::AppDatabase& database, const std::map<qint64, int>& committed);

// What a database holds after the work stopped.
struct WorkDone {
  int closedSales = 0;
  int savedCarts = 0;
  int cartsTakenBack = 0;
  bool catalogueRewritten = false;
  int downloadsRecorded = 0;  // the number of the download the last-sync time names
};

// The broken invariants (empty when the database is whole: the file and the
// search table pass their integrity checks, and those of the sales, saved
// carts, catalogue batches and downloads hold), and what the work did.
QStringList brokenInvariants(db::AppDatabase& database, WorkDone* done = nullptr);

}  // namespace reliability
