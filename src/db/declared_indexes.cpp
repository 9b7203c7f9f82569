#include "db/declared_indexes.h"

#include "db/database.h"
#include "platform/log.h"

#include <sqlite3.h>

#include <QSet>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace db {

namespace {

std::mutex stoppingLock;
QSet<QString>& stoppingPlaces() {
  static QSet<QString> places;
  return places;
}

bool stopping(const QString& place) {
  std::lock_guard lock(stoppingLock);
  return stoppingPlaces().contains(place);
}

// Waits `pause`, or less when the builds on `place` are to end.
void pauseUnlessStopping(const QString& place, std::chrono::milliseconds pause) {
  for (auto waited = std::chrono::milliseconds(0); waited < pause && !stopping(place);
       waited += std::chrono::milliseconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void DeclaredIndexes::setStopping(const QString& place, bool stop) {
  std::lock_guard lock(stoppingLock);
  if (stop) {
    stoppingPlaces().insert(place);
  } else {
    stoppingPlaces().remove(place);
  }
}

std::vector<DeclaredIndexes::Missing> DeclaredIndexes::missing(Database& database) {
  QSet<QString> present;
  for (const ResultRow& row : database.rawSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"))) {
    present.insert(row.read<QString>(QStringLiteral("name")));
  }
  std::vector<Missing> out;
  for (const TableDef* table : database.allSchemaEntities()) {
    for (const IndexSpec& index : table->decl().indexes) {
      if (present.contains(QString::fromStdString(index.name))) continue;
      out.push_back({index.name, table->decl().indexStatement(index)});
    }
  }
  return out;
}

int DeclaredIndexes::build(Database& database, const std::vector<Missing>& indexes) {
  int made = 0;
  const QString place = database.place();
  database.setGivingWay(true);
  for (const Missing& index : indexes) {
    if (stopping(place)) break;
    // After giving way, a pause before the next try, longer each time (to a
    // second): a sale is a few writes in a row, and each try starts over.
    std::chrono::milliseconds pause{50};
    for (;;) {
      try {
        database.transaction([&] { database.execute(index.statement, {}); });
        ++made;
        break;
      } catch (const DbError& e) {
        if (database.gaveWay() && !stopping(place)) {
          pauseUnlessStopping(place, pause);
          if (stopping(place)) break;
          pause = std::min(pause * 2, std::chrono::milliseconds(1000));
          database.setGivingWay(true);
          continue;
        }
        const auto* sqlite = dynamic_cast<const SqliteError*>(&e);
        if (!sqlite || (sqlite->code() & 0xff) != SQLITE_INTERRUPT) {
          platform::logLine(QStringLiteral("[DB] Index \"%1\" not made: %2; tried again at the next start")
                                .arg(QString::fromStdString(index.name), e.message()));
        }
        database.setGivingWay(false);
        return made;
      }
    }
  }
  database.setGivingWay(false);
  return made;
}

}  // namespace db
