// The process's one database object: getDbInstance, appDatabaseProvider and
// the start-up registration.
#include "db/db_instance.h"

#include "db_test_support.h"
#include "support/run_task.h"

#include "platform/paths.h"
#include "platform/service_locator.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace db;

namespace {

// Follows the shared database object from the first request through reuse, failure, fallback and
// reopening. Callers reach it by getDbInstance(), the provider or the service locator, and the
// tests compare addresses to prove that these hand out one object. Log line counts tell how often
// an instance was really created. That object outlives a single test, so the fixture resets it
// before and after each one, while the temporary home still exists. A failure is provoked by
// breakDocumentsFolder(), which must run before the opening it is meant to break.
class DbInstanceTest : public testsupport::HomeTest {
 protected:
  DbInstanceTest() { resetDbInstanceForTests(); }
  ~DbInstanceTest() override { resetDbInstanceForTests(); }

  int count(const QString& line) const { return static_cast<int>(home.logLines().count(line)); }

  // Starts two callers before either is answered and waits for both.
  std::pair<std::shared_ptr<AppDatabase>, std::shared_ptr<AppDatabase>> twoCallers(QStringList& failures) {
    // The coroutines write to these locals by reference, so the function must not return before
    // both have ended.
    std::shared_ptr<AppDatabase> a, b;
    int done = 0;
    auto caller = [&](std::shared_ptr<AppDatabase>& out) -> QCoro::Task<void> {
      try {
        out = co_await getDbInstance();
      } catch (const std::exception& e) {
        failures << QString::fromUtf8(e.what());
      }
      // Counted after a failure as well, so a failed opening ends the wait instead of running into
      // its time limit.
      ++done;
    };
    auto first = caller(a);
    auto second = caller(b);
    EXPECT_TRUE(testsupport::waitUntil([&] { return done == 2; }));
    return {a, b};
  }

  // Points the documents folder below a plain file, where no folder can be made.
  void breakDocumentsFolder() {
    // A plain file stands where a parent folder is needed, so making the folder fails on the file
    // system itself, without a change of permissions.
    const QString file = QDir(home.root()).filePath("not-a-folder");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    platform::Paths::setDocumentsDir(QDir(file).filePath("Documents"));
  }
};

TEST_F(DbInstanceTest, ConcurrentCallersShareOneObjectAndTheFileOpensAtTheFirstStatement) {
  QStringList failures;
  const auto [a, b] = twoCallers(failures);
  ASSERT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  const QString path = QDir(home.documents()).filePath("vextoradesktop/app_database.db");
  // Of the two callers one creates the instance and the other waits for it, hence one line of each
  // kind.
  EXPECT_EQ(count("AppDatabase SE ESTA CREANDO una NUEVA instancia"), 1);
  EXPECT_EQ(count("AppDatabase await por instancia"), 1);
  EXPECT_EQ(count("Database path: " + QDir::toNativeSeparators(path)), 1);
  EXPECT_TRUE(QDir(QFileInfo(path).path()).exists());
  // Getting the instance makes the folder but not the file; the file appears with ensureOpen()
  // below.
  EXPECT_FALSE(QFile::exists(path));

  const auto third = testsupport::runTask(getDbInstance());
  EXPECT_EQ(third, a);
  EXPECT_EQ(count("AppDatabase instancia reutilizada"), 1);
  EXPECT_EQ(testsupport::runTask(platform::ProviderContainer::root().readAsync(appDatabaseProvider)), a);

  a->ensureOpen();
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(a->rawSelectSingle("PRAGMA user_version").read<qint64>("user_version"), 3);
}

TEST_F(DbInstanceTest, FailedFirstOpeningIsGivenToEveryCallerWithoutASecondOpening) {
  breakDocumentsFolder();
  QStringList failures;
  twoCallers(failures);
  EXPECT_EQ(failures.size(), 2);

  // Later callers get the same failure at once, and so does the provider.
  EXPECT_THROW(testsupport::runTask(getDbInstance(), 1000), DbError);
  EXPECT_THROW(testsupport::runTask(platform::ProviderContainer::root().readAsync(appDatabaseProvider), 1000), DbError);
  // Four requests have failed by now, two together, one later and one through the provider, yet
  // only one creation was tried: the failure is kept and handed out again.
  EXPECT_EQ(count("AppDatabase SE ESTA CREANDO una NUEVA instancia"), 1);
}

TEST_F(DbInstanceTest, AReopeningAfterAFailureTakesTheInMemoryFallbacksPlace) {
  breakDocumentsFolder();
  // Registration does not pass the failure on; it puts an in-memory database in the locator.
  testsupport::runTask(registerAppDatabase());
  auto& locator = platform::ServiceLocator::instance();
  AppDatabase& fallback = locator.find<AppDatabase>();
  ASSERT_TRUE(fallback.connection().inMemory());
  EXPECT_THROW(testsupport::runTask(reopenAppDatabase(), 1000), DbError);  // still no folder
  // A failed reopening must leave the registered fallback in place, or the program would be
  // without a database.
  EXPECT_EQ(&locator.find<AppDatabase>(), &fallback);

  // The folder can be made again from here on, but only an explicit reopening tries it, since the
  // stored failure would otherwise be repeated.
  platform::Paths::setDocumentsDir(home.documents());
  const std::shared_ptr<AppDatabase> reopened = testsupport::runTask(reopenAppDatabase());
  EXPECT_FALSE(reopened->connection().inMemory());
  EXPECT_EQ(&locator.find<AppDatabase>(), reopened.get());
  EXPECT_EQ(testsupport::runTask(platform::ProviderContainer::root().readAsync(appDatabaseProvider)), reopened);
  // Handing the instance out keeps it: every later call reuses it.
  for (int call = 0; call < 2; ++call) EXPECT_EQ(testsupport::runTask(getDbInstance()), reopened);
  // Just the two calls of the loop wrote this line; the provider's read before them added none.
  EXPECT_EQ(count("AppDatabase instancia reutilizada"), 2);
  // Whoever took the fallback before still holds a working database.
  EXPECT_TRUE(fallback.select(fallback.ventasp()).get().empty());
  // With the instance made, a reopening changes nothing.
  EXPECT_EQ(testsupport::runTask(reopenAppDatabase()), reopened);
  // The three creations are the registration, the reopening that failed and the one that worked.
  // The last reopening found an instance and made none.
  EXPECT_EQ(count("AppDatabase SE ESTA CREANDO una NUEVA instancia"), 3);
}

TEST_F(DbInstanceTest, StartUpRegistersTheDatabaseOrAnInMemoryFallback) {
  testsupport::runTask(registerAppDatabase());
  auto& registered = platform::ServiceLocator::instance().find<AppDatabase>();
  EXPECT_FALSE(registered.connection().inMemory());
  EXPECT_EQ(&registered, testsupport::runTask(getDbInstance()).get());

  // Both resets are needed: with the first instance still kept, the second registration would
  // reuse it and never meet the broken folder.
  platform::ServiceLocator::instance().reset();
  resetDbInstanceForTests();
  breakDocumentsFolder();
  home.clearLog();
  testsupport::runTask(registerAppDatabase());
  auto& fallback = platform::ServiceLocator::instance().find<AppDatabase>();
  EXPECT_TRUE(fallback.connection().inMemory());
  EXPECT_TRUE(home.logged("Database initialization error: "));
  // The fallback gets the same schema version as a file, so its tables can be queried at once.
  EXPECT_EQ(fallback.rawSelectSingle("PRAGMA user_version").read<qint64>("user_version"), 3);
  EXPECT_TRUE(fallback.select(fallback.ventasp()).get().empty());
}

}  // namespace
