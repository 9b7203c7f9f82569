/*
 * Creates the application's database object on first request and shares it with later callers.
 * Requests that arrive while a creation is under way await the same future, and the provider and
 * the service locator both get their object through that one path. If creation fails at start-up,
 * an in-memory database is registered instead, and a later reopen can put the file's database in
 * its place. The shared state has no lock, so its users must stay on one thread.
 */
#include "db/db_instance.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/service_locator.h"

#include <QDir>
#include <QFuture>
#include <QPromise>

#include <qcorofuture.h>
#include <qcorotimer.h>

#include <chrono>
#include <optional>

namespace db {
namespace {

using DbPtr = std::shared_ptr<AppDatabase>;

struct InstanceState {
  DbPtr instance;
  // Set by the first request and kept after it finishes. A failed one gives later callers the same
  // exception until reopenAppDatabase clears it.
  std::optional<QFuture<DbPtr>> pending;
  // The in-memory database that the start-up registered in place of a failed
  // opening; kept alive for the run, also once a later opening replaces it.
  DbPtr fallback;
};

InstanceState& state() {
  static InstanceState s;
  return s;
}

// The documents folder, looked up as an asynchronous platform step.
QCoro::Task<QString> documentsFolder() {
  // Suspends even with a zero delay, so another caller can enter getDbInstance while `pending` is
  // set and `instance` is still empty.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  co_return platform::Paths::documentsDir();
}

const QString kFolderName = QStringLiteral("vextoradesktop");
const QString kFileName = QStringLiteral("app_database.db");

platform::ServiceLocator::Options permanent() {
  platform::ServiceLocator::Options options;
  options.permanent = true;
  return options;
}

}  // namespace

QCoro::Task<DbPtr> getDbInstance() {
  InstanceState& s = state();
  if (s.instance) {
    platform::logLine(QStringLiteral("AppDatabase instancia reutilizada"));
    // A copy: g++ 12 moves a plain `co_return s.instance;` out of the state.
    co_return DbPtr(s.instance);
  }
  if (s.pending) {
    platform::logLine(QStringLiteral("AppDatabase await por instancia"));
    // The copy keeps the future valid should reopenAppDatabase reset `pending` before this
    // coroutine resumes.
    QFuture<DbPtr> pending = *s.pending;
    co_return co_await pending;
  }
  platform::logLine(QStringLiteral("AppDatabase SE ESTA CREANDO una NUEVA instancia"));
  auto promise = std::make_shared<QPromise<DbPtr>>();
  promise->start();
  // Must be stored before the first co_await below; otherwise a second caller would start its own
  // creation.
  s.pending = promise->future();
  std::exception_ptr failure;
  try {
    const QString documents = co_await documentsFolder();
    if (documents.isEmpty()) throw DbError(QStringLiteral("The documents folder cannot be found"));
    const QString folder = QDir(documents).filePath(kFolderName);
    if (!QDir().mkpath(folder)) throw DbError(QStringLiteral("Cannot create the folder ") + folder);
    const QString path = QDir(folder).filePath(kFileName);
    platform::logLine(QStringLiteral("Database path: ") + QDir::toNativeSeparators(path));
    auto database = std::make_shared<AppDatabase>(Connection::file(path));
    // Stored before the promise finishes, so whoever resumes from the future already finds the
    // instance.
    state().instance = database;
    promise->addResult(database);
    promise->finish();
    co_return database;
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure goes two ways: through the promise to the waiting callers, and by the rethrow to
  // the caller that started the creation.
  promise->setException(failure);
  promise->finish();
  std::rethrow_exception(failure);
}

platform::FutureProvider<std::shared_ptr<AppDatabase>> appDatabaseProvider(
    "appDatabaseProvider", [](platform::Ref&) -> QCoro::Task<std::shared_ptr<AppDatabase>> {
      co_return co_await getDbInstance();
    });

QCoro::Task<void> registerAppDatabase() {
  std::exception_ptr failure;
  QString reason;
  try {
    DbPtr database = co_await getDbInstance();
    platform::ServiceLocator::instance().put<AppDatabase>(database, permanent());
    platform::logLine(QStringLiteral("AppDatabase registrada en el localizador de servicios"));
    co_return;
  } catch (const std::exception& e) {
    reason = QString::fromUtf8(e.what());
  } catch (...) {
    reason = QStringLiteral("unknown error");
  }
  platform::logLine(QStringLiteral("Database initialization error: ") + reason);
  state().fallback = std::make_shared<AppDatabase>(Connection::memory());
  platform::ServiceLocator::instance().put<AppDatabase>(state().fallback, permanent());
}

QCoro::Task<DbPtr> reopenAppDatabase() {
  InstanceState& s = state();
  // A successful creation adds one result and a failed one adds none, so a count of 0 on a
  // finished future means failure. A creation still running is left alone and awaited below.
  if (!s.instance && s.pending && s.pending->isFinished() && s.pending->resultCount() == 0) {
    // A failed opening: finished without a database.
    s.pending.reset();
    platform::ProviderContainer::root().invalidate(appDatabaseProvider);
  }
  DbPtr database = co_await platform::ProviderContainer::root().readAsync(appDatabaseProvider);
  auto& locator = platform::ServiceLocator::instance();
  if (s.fallback && locator.tryFind<AppDatabase>() == s.fallback.get()) {
    locator.remove<AppDatabase>({}, true);
    locator.put<AppDatabase>(database, permanent());
    platform::logLine(QStringLiteral("AppDatabase registrada en el localizador de servicios en lugar de la base en memoria"));
  }
  co_return database;
}

// Builds the path as getDbInstance does, but creates no folder; empty when there is no documents
// folder.
QString databaseFilePath() {
  const QString documents = platform::Paths::documentsDir();
  if (documents.isEmpty()) return {};
  return QDir::toNativeSeparators(QDir(QDir(documents).filePath(kFolderName)).filePath(kFileName));
}

// `fallback` stays set after it is replaced, so only comparing it with the registered object tells
// whether it is in use.
bool standInRegistered() {
  const DbPtr& fallback = state().fallback;
  return fallback && platform::ServiceLocator::instance().tryFind<AppDatabase>() == fallback.get();
}

void resetDbInstanceForTests() { state() = InstanceState(); }

}  // namespace db
