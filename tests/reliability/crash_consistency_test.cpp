// Selling work killed at random moments: after every kill the database is
// whole and every invariant of the sales, saved carts and catalogue holds.
#include "crash_workload.h"

#include "backend/auth_storage.h"
#include "db/app_database.h"

#include "support/temp_home.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

// VX_CRASH_KILLS=2000 runs longer by hand.
int killCount() {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("VX_CRASH_KILLS", &ok);
  return ok && n > 0 ? n : 250;
}

// The latest kill comes this long after the worker is ready: a few dozen steps.
constexpr int kMaxDelayMs = 40;

bool waitForReady(QProcess& worker) {
  QByteArray out;
  while (!out.contains("ready\n")) {
    if (!worker.waitForReadyRead(60000)) return false;
    out += worker.readAllStandardOutput();
  }
  return true;
}

class CrashConsistency : public testsupport::HomeTest {};

TEST_F(CrashConsistency, WorkKilledAtRandomMomentsLeavesTheDatabaseWhole) {
  backend::AuthStorage::setUserData(nlohmann::ordered_json{{"ciadefault", "001"}, {"usr_id", "ana"}});
  const QString path = QDir(home.root()).filePath("app_database.db");
  {
    db::AppDatabase database(db::Connection::file(path));
    reliability::seedCatalogue(database);
  }

  std::mt19937 rng(19);
  reliability::WorkDone done;
  const int kills = killCount();
  for (int kill = 0; kill < kills; ++kill) {
    QProcess worker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    worker.setProcessEnvironment(env);
    worker.start(QStringLiteral(VX_CRASH_WORKER),
                 {path, home.documents(), QString::number(rng()), QStringLiteral("1000000")});
    ASSERT_TRUE(worker.waitForStarted());
    ASSERT_TRUE(waitForReady(worker)) << worker.readAllStandardError().toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % (kMaxDelayMs + 1)));
    ASSERT_EQ(worker.state(), QProcess::Running)
        << "the worker stopped by itself: " << worker.readAllStandardError().toStdString();
    worker.kill();  // SIGKILL
    ASSERT_TRUE(worker.waitForFinished(60000));
    const QByteArray errors = worker.readAllStandardError();
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();

    db::AppDatabase database(db::Connection::file(path));
    const QStringList broken = reliability::brokenInvariants(database, &done);
    ASSERT_TRUE(broken.isEmpty()) << "after kill " << kill + 1 << ": " << broken.join("; ").toStdString();
  }
  // Every kind of work happened.
  EXPECT_GT(done.closedSales, 0);
  EXPECT_GT(done.savedCarts, 0);
  EXPECT_GT(done.cartsTakenBack, 0);
  EXPECT_TRUE(done.catalogueRewritten);
}

}  // namespace
