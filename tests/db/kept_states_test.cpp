// States the back end gave that the database could not take at the time:
// written through the object that kept them once a write succeeds again, on
// any connection to the file, or when that object closes.
#include "db/database_worker.h"
#include "db/kept_states.h"
#include "db_test_support.h"

#include "support/full_disk.h"
#include "support/kept_states_scope.h"
#include "support/run_task.h"

#include <QFuture>

#include <qcorofuture.h>

#include <functional>
#include <memory>

namespace {

using testsupport::waitUntil;

// The tests tell three readings apart: what the file holds, what KeptStates holds for a sale, and
// what a reader is shown when the two are put together. Sales are keyed by company "001" and an
// id.
class KeptStatesTest : public testsupport::HomeTest {
 protected:
  QString file() const { return home.documents() + QStringLiteral("/kept.db"); }

  static void addSale(db::AppDatabase& database, qint64 id) {
    const QDateTime now = QDateTime::currentDateTime();
    database.insert(database.ventasp(),
                    db::VentaspData{.empresaId = "001", .id = id, .fecha = now, .caja = "001", .tipotrx = "01",
                                    .idLogin = "ana", .status = "C", .estado = "P", .updatedAt = now}
                        .toCompanion());
  }
  // Reads ventasp directly, without KeptStates::shown, so it gives what the file holds even while
  // a newer state is kept.
  static QString estadoOf(db::AppDatabase& database, qint64 id) {
    auto& t = database.ventasp();
    return database.select(t).where(t.empresaId.eq("001") && t.id.eq(id)).getSingle().estado;
  }
  // Only the three fields set here belong to the kept state; the sale it is for is named by the
  // separate company and id. The row itself stays as it was, which the first test checks by still
  // reading "P".
  static void keepSent(db::AppDatabase& database, qint64 id) {
    db::VentaspCompanion accepted;
    accepted.estado = QStringLiteral("E");
    accepted.errormsg = std::optional<QString>(QStringLiteral("Venta registrada"));
    accepted.updatedAt = QDateTime::currentDateTime();
    db::KeptStates::keepSale(database, QStringLiteral("001"), id, accepted);
  }

  testsupport::KeptStatesScope kept;
};

TEST_F(KeptStatesTest, AWriteThatSucceedsOnAnyConnectionWritesWhatIsKept) {
  struct Case {
    const char* what;
    std::function<void(db::AppDatabase&, db::DatabaseWorker&)> write;
  };
  const auto insertNote = [](db::AppDatabase& database, const char* text) {
    database.rawExecute(QStringLiteral("INSERT INTO notas VALUES (?)"), {QString::fromLatin1(text)});
  };
  const Case cases[] = {
      {"a statement of the UI thread's", [&](db::AppDatabase& d, db::DatabaseWorker&) { insertNote(d, "uno"); }},
      {"a transaction of the UI thread's",
       [&](db::AppDatabase& d, db::DatabaseWorker&) { d.transaction([&] { insertNote(d, "dos"); }); }},
      {"a worker's write",
       [&](db::AppDatabase&, db::DatabaseWorker& worker) {
         // The worker writes through the database object it passes in, not through the one the
         // test holds. The wait ends the case only once that write is finished.
         auto written = worker.run([&](db::AppDatabase& own) {
           insertNote(own, "tres");
           return true;
         });
         ASSERT_TRUE(waitUntil([&] { return written.isFinished(); }));
       }},
  };
  db::AppDatabase database(db::Connection::file(file()));
  database.rawExecute(QStringLiteral("CREATE TABLE notas(texto TEXT)"));
  db::DatabaseWorker worker(database);
  qint64 id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    addSale(database, ++id);
    keepSent(database, id);
    // Nothing is tried before a write succeeds: reading does not write it.
    QCoreApplication::processEvents();
    EXPECT_EQ(db::KeptStates::shown(database, database.select(database.ventasp()).getSingle()).estado, "E");
    EXPECT_EQ(estadoOf(database, id), "P");
    c.write(database, worker);
    // The kept state may be written after the triggering write has returned, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return estadoOf(database, id) == "E"; }));
    EXPECT_FALSE(db::KeptStates::any(database));
    // The getSingle on the whole table needs exactly one sale, so each round removes its own
    // before the next id is added.
    database.rawExecute(QStringLiteral("DELETE FROM ventasp"));
  }
}

TEST_F(KeptStatesTest, AWriteThatFailsWritesNothingAndTheRetryThen) {
  VX_NEEDS_FULL_DISK();
  db::AppDatabase database(db::Connection::file(file()));
  database.rawExecute(QStringLiteral("CREATE TABLE notas(texto BLOB)"));
  addSale(database, 1);
  keepSent(database, 1);
  {
    testsupport::FullDisk full(1);
    // A blob of 200000 bytes is larger than any SQLite page, so the insert needs new pages and
    // cannot fit into the spare room of those in use.
    EXPECT_ANY_THROW(database.rawExecute(QStringLiteral("INSERT INTO notas VALUES (randomblob(200000))")));
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(estadoOf(database, 1), "P");
  EXPECT_TRUE(db::KeptStates::any(database));
  // The full disk ended with the block above and no further write is made here, so the retry alone
  // must bring the "E".
  db::KeptStates::setRetryIntervalForTests(std::chrono::milliseconds(20));
  EXPECT_TRUE(waitUntil([&] { return estadoOf(database, 1) == "E"; }));
  EXPECT_FALSE(db::KeptStates::any(database));
}

TEST_F(KeptStatesTest, TheObjectThatKeptThemWritesThemWhenItCloses) {
  {
    // No write follows keepSent in this block, so the "E" read after reopening must come from the
    // closing of this object.
    db::AppDatabase database(db::Connection::file(file()));
    addSale(database, 1);
    keepSent(database, 1);
  }
  db::AppDatabase reopened(db::Connection::file(file()));
  EXPECT_EQ(estadoOf(reopened, 1), "E");
  EXPECT_FALSE(db::KeptStates::any(reopened));
}

}  // namespace
