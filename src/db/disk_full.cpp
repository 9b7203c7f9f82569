#include "db/disk_full.h"

#include "db/errors.h"

#include <sqlite3.h>

namespace db {

bool isDiskFull(const std::exception& failure) {
  const auto* sqlite = dynamic_cast<const SqliteError*>(&failure);
  if (!sqlite) return false;
  return (sqlite->code() & 0xff) == SQLITE_FULL || sqlite->code() == SQLITE_IOERR_WRITE;
}

bool isDiskFull(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return isDiskFull(e);
  } catch (...) {
  }
  return false;
}

QString diskFullMessage(const QString& failed) {
  return failed + QStringLiteral(" en este equipo. Revise el espacio libre del disco e intente de nuevo.");
}

}  // namespace db
