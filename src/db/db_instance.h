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
// every waiting or later one get the same failure.
QCoro::Task<std::shared_ptr<AppDatabase>> getDbInstance();

// The provider-container entry whose value is getDbInstance()'s result.
extern platform::FutureProvider<std::shared_ptr<AppDatabase>> appDatabaseProvider;

// Start-up step: registers getDbInstance()'s database in the service locator
// by type, or, when that fails, logs "Database initialization error: ..." and
// registers an in-memory database instead.
QCoro::Task<void> registerAppDatabase();

// Forgets the process's instance and pending opening (tests only).
void resetDbInstanceForTests();

}  // namespace db
