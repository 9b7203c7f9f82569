// The declared indexes: made with the tables in a new file, made on a worker
// in a file that lacks them, never half made, and never in the way of the
// UI thread's writes.
#include "db_test_support.h"

#include "db/declared_indexes.h"
#include "db/write_gate.h"

#include <gtest/gtest.h>

#include <QThread>

#include <set>
#include <thread>

namespace {

using dbtest::NearlyFullDisk;

const QDateTime kWhen(QDate(2026, 3, 7), QTime(9, 0));

std::set<std::string> declaredNames(db::AppDatabase& database) {
  std::set<std::string> names;
  for (const db::TableDef* table : database.allSchemaEntities()) {
    for (const db::IndexSpec& index : table->decl().indexes) names.insert(index.name);
  }
  return names;
}

std::set<std::string> indexesIn(db::Database& database) {
  std::set<std::string> names;
  for (const auto& row : database.rawSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                           "name NOT LIKE 'sqlite_%'"))) {
    names.insert(row.read<QString>(QStringLiteral("name")).toStdString());
  }
  return names;
}

QString integrity(db::Database& database) {
  return database.rawSelect(QStringLiteral("PRAGMA integrity_check")).front().values().front().text();
}

class DeclaredIndexesTest : public testsupport::HomeTest {
 protected:
  QString path() const { return home.documents() + QStringLiteral("/shop.db"); }

  // A file of an earlier version: `sales` sales and none of the declared indexes.
  void olderFile(int sales) {
    db::AppDatabase older(db::Connection::file(path()));
    std::vector<db::VentaspCompanion> rows;
    for (int i = 1; i <= sales; ++i) {
      rows.push_back(db::VentaspCompanion::insert({.empresaId = "001", .id = i, .fecha = kWhen, .caja = "002",
                                                   .tipotrx = "FA", .idLogin = "ana", .status = "C", .estado = "E",
                                                   .nocierre = i / 400 + 1, .updatedAt = kWhen}));
    }
    older.batch([&](db::Batch& b) { b.upsertAll(older.ventasp(), rows); });
    for (const std::string& name : declaredNames(older)) {
      older.rawExecute(QStringLiteral("DROP INDEX \"%1\"").arg(QString::fromStdString(name)));
    }
    older.rawExecute(QStringLiteral("VACUUM"));  // no free pages: an index must grow the file
  }
};

TEST_F(DeclaredIndexesTest, ANewFileHasThemAndAnOlderOneGetsThemAfterItsOpeningOnce) {
  {
    db::AppDatabase fresh(db::Connection::file(path()));
    fresh.ensureOpen();
    EXPECT_EQ(indexesIn(fresh), declaredNames(fresh));
    EXPECT_TRUE(declaredNames(fresh).count("ventasp_nocierre"));
  }
  olderFile(3000);
  db::AppDatabase reopened(db::Connection::file(path()));
  // The first statement does not wait for them; a sale is stored meanwhile.
  reopened.insert(reopened.ventasp(), db::VentaspCompanion::insert({.empresaId = "001", .id = 3001, .fecha = kWhen,
                                                                    .caja = "002", .tipotrx = "FA", .idLogin = "ana",
                                                                    .updatedAt = kWhen}));
  reopened.waitForIndexes();
  EXPECT_EQ(indexesIn(reopened), declaredNames(reopened));
  EXPECT_EQ(integrity(reopened), "ok");
  EXPECT_EQ(db::DeclaredIndexes::missing(reopened).size(), 0u);  // the next start has nothing to make
}

// A disk full half way: the index being made is rolled back whole, the
// database works, and the next start with room makes it.
TEST_F(DeclaredIndexesTest, AFullDiskLeavesNoPartOfAnIndexAndTheNextStartMakesIt) {
  olderFile(20000);
  {
    NearlyFullDisk full(8);
    db::AppDatabase database(db::Connection::file(path()));
    database.waitForIndexes();
    EXPECT_TRUE(home.logged("not made: database or disk is full"));
    EXPECT_LT(indexesIn(database).size(), declaredNames(database).size());
    EXPECT_EQ(integrity(database), "ok");
    EXPECT_EQ(database.select(database.ventasp()).get().size(), 20000u);
  }
  db::AppDatabase database(db::Connection::file(path()));
  database.waitForIndexes();
  EXPECT_EQ(indexesIn(database), declaredNames(database));
  EXPECT_EQ(integrity(database), "ok");
}

// While an index is made over a large table, a write of the UI thread takes
// its turn at once: the index is given up (rolled back) and made again after.
TEST_F(DeclaredIndexesTest, AWriteOfTheUiThreadNeverWaitsForAnIndexBeingMade) {
  db::AppDatabase database(db::Connection::file(path()));
  database.rawExecute(QStringLiteral("CREATE TABLE big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                     "WHERE i < 1500000) SELECT i, (i * 7919) % 1000003 AS k FROM n"));
  const std::vector<db::DeclaredIndexes::Missing> slow{{"big_k", "CREATE INDEX \"big_k\" ON \"big\" (\"k\", \"i\")"}};
  const auto gate = db::WriteGate::of(database.connection().path(), false);
  int made = -1;
  std::thread worker;
  quint64 before = 0;
  database.transaction([&] {
    // The worker's turn comes after this transaction.
    before = gate->passes();
    worker = std::thread([&] {
      db::AppDatabase own(database.connection().secondary());
      made = db::DeclaredIndexes::build(own, slow);
    });
  });
  while (gate->passes() == before) QThread::yieldCurrentThread();  // the worker is making the index
  bool indexDuringTheWrite = true;
  database.transaction([&] {
    database.insert(database.ventasp(), db::VentaspCompanion::insert({.empresaId = "001", .id = 1, .fecha = kWhen,
                                                                      .caja = "002", .tipotrx = "FA",
                                                                      .idLogin = "ana", .updatedAt = kWhen}));
    indexDuringTheWrite = indexesIn(database).count("big_k") > 0;
  });
  worker.join();
  EXPECT_FALSE(indexDuringTheWrite);  // it did not wait for the index to be made
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(indexesIn(database).count("big_k"));
  EXPECT_EQ(integrity(database), "ok");
}

}  // namespace
