#pragma once

#include "db/app_database.h"

#include "support/temp_home.h"

#include <QDateTime>

#include <memory>

namespace dbtest {

// A fixture with a temporary home and a fresh in-memory database.
class MemoryDbTest : public testsupport::HomeTest {
 protected:
  db::AppDatabase database{db::Connection::memory()};
};

inline QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

}  // namespace dbtest
