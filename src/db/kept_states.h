#pragma once

#include "db/app_database.h"
#include "platform/program_quit.h"

#include <QString>

class QObject;

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace db {

// The states that the back end gave to records of a database at a moment the
// database could not take them (a full disk): a customer accepted with its
// code, a sale or an order accepted. They are kept in memory, so that nothing
// posts those records again and every list shows them as the back end left
// them, and they are written at the first chance:
// - after any write to the same database that succeeds, from any connection
//   (AppDatabase tells; the writing is queued to the thread that keeps them);
// - every few seconds while anything is kept (kRetryInterval);
// - before a logout or a company switch ends the session, at quit, when the
//   database object that kept them closes, and first thing in every
//   synchronisation cycle.
// Only a disk that stays full until the program ends loses them: the next run
// then posts those records again (the back end tells no record it has).
// Besides the states of records, a write of what the back end answered that
// no record's state holds (the close number of a till's sales) is kept the
// same way, with its own words for what becomes of it if it is lost.
//
// They are kept by the database's place (its file, or the object of an
// in-memory database), so that every database object over one file sees
// them, and written through the database object that kept them, on its
// thread (the UI thread). An order kept here stays held (OrderClaims) until
// its state is written.
class KeptStates {
 public:
  static constexpr std::chrono::milliseconds kRetryInterval{5000};

  // Keep the change of one record, to be written where it names the record
  // (customer: company and `idt`; sale and order: company and `id`).
  static void keepCustomer(AppDatabase& database, const QString& empresaId, const QString& idt,
                           const ClientesCompanion& change);
  static void keepSale(AppDatabase& database, const QString& empresaId, qint64 id, const VentaspCompanion& change);
  static void keepOrder(AppDatabase& database, const QString& empresaId, qint64 id, const OrdenesCompanion& change);

  // A write that stores what the back end answered, kept under `key` (a write
  // kept again under the same key takes its place); kept writes are written
  // after the records' states, in the order of their keys. `write` raises
  // when it cannot write; it runs on the keeping thread, through the object
  // that kept it. `what` names it in the log ("el número del cierre ...");
  // `ifLost` says what becomes of it when the program ends first.
  struct Write {
    std::function<void(AppDatabase&)> write;
    QString what;
    platform::ProgramQuit::CutShort ifLost;
  };
  static void keepWrite(AppDatabase& database, const QString& key, Write write);
  // Whether a write is kept under `key` for the database.
  static bool keepsWrite(const Database& database, const QString& key);

  // What is kept for one record, none when nothing is.
  static std::optional<ClientesCompanion> customer(const Database& database, const QString& empresaId,
                                                   const QString& idt);
  static std::optional<VentaspCompanion> sale(const Database& database, const QString& empresaId, qint64 id);
  static std::optional<OrdenesCompanion> order(const Database& database, const QString& empresaId, qint64 id);
  // The ids of the company's kept sales and orders.
  static std::vector<qint64> saleIds(const Database& database, const QString& empresaId);
  static std::vector<qint64> orderIds(const Database& database, const QString& empresaId);
  // A stored row as it is once what is kept for it is written.
  static VentaspData shown(const Database& database, VentaspData row);
  static Ordene shown(const Database& database, Ordene row);
  static Cliente shown(const Database& database, Cliente row);

  // Whether anything is kept for the database.
  static bool any(const Database& database);
  // Whether anything kept, for any database, waits to be written through a
  // database object that is still open (the program's quit waits for it).
  static bool anyToWrite();
  // What becomes of what waits to be written if the program ends first: the
  // words of the records' states (the next start posts them again) and of
  // each kept write, each once.
  static std::vector<platform::ProgramQuit::CutShort> cutShort();
  // The words of the records' states.
  static platform::ProgramQuit::CutShort recordsCutShort();
  // Calls `then` on the keeping thread, queued, once nothing waits to be
  // written any more (anyToWrite() false), through `receiver`: nothing is
  // called once `receiver` is gone. Called at most once a call.
  static void whenAllWritten(QObject* receiver, std::function<void()> then);
  // Writes what is kept for the database through `database`; gives the number
  // written. The first write that fails is raised; it and the rest stay kept.
  static int store(AppDatabase& database);
  // Writes what is kept for every database, each through the object that kept
  // it; `moment` names the moment in the log ("antes de cerrar sesión").
  // Failures are logged, never raised. Gives the number written.
  static int storeEverywhere(const QString& moment);
  // The same at the program's quit, the last chance: what stays kept is
  // logged as posted again by the next start.
  static int storeAtQuit();

  // A write to the database succeeded (any connection, any thread).
  static void writeSucceeded(AppDatabase& database);
  // The database object closes: what it kept is written through it a last
  // time, and from then on another object over the same file writes it.
  static void closing(AppDatabase& database);

  // Forgets everything kept, as a new process starts (tests only).
  static void forgetRunForTests();
  // The pause between two tries (tests only; kRetryInterval otherwise).
  static void setRetryIntervalForTests(std::chrono::milliseconds interval);
};

}  // namespace db
