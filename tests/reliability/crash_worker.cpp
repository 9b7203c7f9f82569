// The process the crash-consistency test kills: opens the database of the
// given folder, says "ready" and runs the selling work until it is killed.
//   reliability_crash_worker <database file> <documents folder> <seed> <steps>
#include "crash_workload.h"

#include "db/app_database.h"
#include "platform/key_value_store.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/service_locator.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 5) {
    std::fputs("usage: reliability_crash_worker <database> <documents> <seed> <steps>\n", stderr);
    return 2;
  }
  platform::setLogSink([](const QString&) {});
  // The session (company "001", login "ana") is in the key-value store the test wrote.
  const QString documents = QString::fromLocal8Bit(argv[2]);
  platform::Paths::setDocumentsDir(documents);
  platform::Paths::setAppSupportDir(documents);  // nothing of the user's own home is touched
  platform::Paths::setConfigDir(documents);
  platform::KeyValueStore::start();

  auto database = std::make_shared<db::AppDatabase>(db::Connection::file(QString::fromLocal8Bit(argv[1])));
  platform::ServiceLocator::instance().put<db::AppDatabase>(database, {.permanent = true});
  database->rawSelect(QStringLiteral("SELECT 1"));  // opens the file: a kill's leftovers are rolled back here
  std::fputs("ready\n", stdout);
  std::fflush(stdout);

  reliability::runWork(*database, static_cast<std::uint32_t>(QByteArray(argv[3]).toULong()), QByteArray(argv[4]).toInt());
  return 0;
}
