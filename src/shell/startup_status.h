#pragma once

#include <QString>

namespace shell {

// What the start-up sequence found that the user must know about. Registered
// permanently in the service locator; the launcher shows its warnings.
struct StartupStatus {
  // Set when the local database file could not be opened and this session
  // runs on a database in memory: nothing of it will be kept.
  bool databaseInMemory = false;

  static QString databaseWarningText() {
    return QString::fromUtf8(
        "No se pudo abrir la base de datos local. Los datos de esta sesión no se guardarán.");
  }
};

}  // namespace shell
