#pragma once

#include "db/app_database.h"
#include "db/table_macros.h"

#include "scoped_time_zone.h"
#include "support/temp_home.h"

#include <QDateTime>

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace dbtest {

// A fixture with a temporary home and a fresh in-memory database.
class MemoryDbTest : public testsupport::HomeTest {
 protected:
  db::AppDatabase database{db::Connection::memory()};
};

inline QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

// Sets the process time zone for the life of the object.
using TimeZoneScope = testsupport::ScopedTimeZone;

// While it lives, every connection that opens may grow its file by `spare`
// pages at most (SQLite's page limit): a disk that is all but full.
class NearlyFullDisk {
 public:
  explicit NearlyFullDisk(int spare) {
    _spare = spare;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&limit));
  }
  ~NearlyFullDisk() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&limit)); }

 private:
  static int limit(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &stmt, nullptr);
    const int pages = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    const std::string pragma = "PRAGMA max_page_count = " + std::to_string(pages + _spare);
    sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr);
    return SQLITE_OK;
  }
  static inline int _spare = 0;
};

}  // namespace dbtest

namespace db {

// A table that exists only in the tests: a bytes column, a not-null flag and
// a masked column, the kinds that the transaction tables lack.
#define VX_COLUMNS_Probe(C)                  \
  C(empresaId, Text)                         \
  C(id, Text)                                \
  C(imagenBlob, Bytes)                       \
  C(activo, Boolean, defaultsTo(true))       \
  C(pin, Text, masked, insertDefault("x"))   \
  C(peso, Real, nullable)                    \
  C(fotoOpcional, Bytes, nullable)

VX_TABLE(Probe, "probe", ProbeData, empresaId, id)

// The application's schema plus the probe table.
class ProbeDatabase : public AppDatabase {
 public:
  using AppDatabase::AppDatabase;
  ProbeTable& probe() {
    if (!_probe) _probe = std::make_unique<ProbeTable>(this);
    return *_probe;
  }
  std::vector<const TableDef*> allSchemaEntities() override {
    auto all = AppDatabase::allSchemaEntities();
    all.push_back(&probe());
    return all;
  }

 private:
  std::unique_ptr<ProbeTable> _probe;
};

}  // namespace db
