#pragma once

#include "db/app_database.h"
#include "platform/provider_container.h"

#include <qcorotask.h>

#include <memory>

namespace db {

// The process's one AppDatabase over "<documents>/vextoradesktop/app_database.db".
// Callers that arrive while it is being made wait for the same object. Making
// it touches no file: the first statement opens the file. When making it
// fails (no documents folder, the folder cannot be created), that caller and
// every waiting or later one get the same failure (until reopenAppDatabase),
// so that every reader agrees with the service locator's in-memory stand-in.
QCoro::Task<std::shared_ptr<AppDatabase>> getDbInstance();

// The provider-container entry whose value is getDbInstance()'s result.
extern platform::FutureProvider<std::shared_ptr<AppDatabase>> appDatabaseProvider;

// Start-up step: registers getDbInstance()'s database in the service locator
// by type, or, when that fails, logs "Database initialization error: ..." and
// registers an in-memory database instead.
QCoro::Task<void> registerAppDatabase();

// Opens again after a failed opening ("Reintentar" on the login page and on
// the data-loading page):
// the failure is forgotten, appDatabaseProvider is read afresh and, when the
// opening now succeeds, the database takes the in-memory fallback's place in
// the service locator, so that nothing goes on writing where the end of the
// run loses it (the fallback object stays alive for whoever holds it). With an
// instance already made it only yields it. Throws the new failure.
QCoro::Task<std::shared_ptr<AppDatabase>> reopenAppDatabase();

// Where the file's database lives: "<documents>/vextoradesktop/app_database.db"
// in the platform's separators; empty when the documents folder is not known.
QString databaseFilePath();

// True while the service locator holds the in-memory stand-in that the start
// registered because the file's database could not be opened: nothing written
// to it is kept.
bool standInRegistered();

// Forgets the process's instance and pending opening (tests only).
void resetDbInstanceForTests();

}  // namespace db
