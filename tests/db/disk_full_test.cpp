// A write the disk has no room for, told apart from the database's other failures.
#include "db/disk_full.h"
#include "db/errors.h"
#include "db_test_support.h"

#include "support/full_disk.h"

#include <functional>
#include <stdexcept>

namespace {

// Runs four failing writes, each on its own database file, and checks that isDiskFull() says yes
// for the two that ran out of room and no for the other two. Each case must throw a DbError; a
// write that succeeds is reported as a failure of the test.
class DiskFullTest : public testsupport::HomeTest {};

TEST_F(DiskFullTest, OnlyAWriteTheDiskHadNoRoomForIsAFullDisk) {
  VX_NEEDS_FULL_DISK();
  struct Case {
    const char* what;
    std::function<void(db::AppDatabase&)> write;
    bool full;
  };
  const auto insertLarge = [](db::AppDatabase& database) {
    database.rawExecute(QStringLiteral("INSERT INTO notas VALUES ('larga', randomblob(200000))"));
  };
  const Case cases[] = {
      {"a file system with no room left",
       [&](db::AppDatabase& database) {
         testsupport::FullDisk full(1);
         insertLarge(database);
       },
       true},
      {"SQLite's own limit on the file's size",
       [&](db::AppDatabase& database) {
         // SQLite does not set this limit below the file's present size, so the file merely cannot
         // grow, and the large blob needs more pages.
         database.rawExecute(QStringLiteral("PRAGMA max_page_count = 1"));
         insertLarge(database);
       },
       true},
      {"a row that breaks the key",
       [](db::AppDatabase& database) {
         // The first row is accepted; the second repeats the key 'a' and fails.
         database.rawExecute(QStringLiteral("INSERT INTO notas VALUES ('a', NULL)"));
         database.rawExecute(QStringLiteral("INSERT INTO notas VALUES ('a', NULL)"));
       },
       false},
      {"a table that is not there",
       [](db::AppDatabase& database) { database.rawExecute(QStringLiteral("INSERT INTO nada VALUES (1)")); }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db::AppDatabase database(db::Connection::file(home.documents() + QStringLiteral("/notas%1.db").arg(++n)));
    database.rawExecute(QStringLiteral("CREATE TABLE notas(clave TEXT PRIMARY KEY, texto BLOB)"));
    try {
      c.write(database);
      ADD_FAILURE() << "the write was taken";
    } catch (const db::DbError& e) {
      EXPECT_EQ(db::isDiskFull(e), c.full) << e.what();
    }
  }
  // The wording alone is not enough: an exception of another type with SQLite's own text is not a
  // full disk.
  EXPECT_FALSE(db::isDiskFull(std::runtime_error("database or disk is full")));
}

}  // namespace
