#include "db/search_schema.h"

#include "db/database.h"
#include "platform/log.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace db {

namespace {

// The searched columns, in the order of the search's conditions.
const std::string kColumns = "producto, descripcion, marca, codbarra, codfabrica, conteo";

std::string prefixed(const char* row) {
  std::string out;
  for (const char* column : {"producto", "descripcion", "marca", "codbarra", "codfabrica", "conteo"}) {
    if (!out.empty()) out += ", ";
    out += std::string(row) + "." + column;
  }
  return out;
}

// An index of its own over the columns of `productos` (external content: the
// text stays in `productos`), by trigrams without letter case, so that any
// piece of three characters or more is found without reading the table. Only
// which rows hold a trigram is kept (detail=none): the searches check every
// row they keep with their own conditions.
std::string searchTableStatement() {
  return std::string("CREATE VIRTUAL TABLE \"") + SearchSchema::kSearchTable + "\" USING fts5(" + kColumns +
         ", content='productos', content_rowid='rowid', tokenize='trigram', detail='none', columnsize=0)";
}

std::vector<std::string> triggerStatements() {
  const std::string table = SearchSchema::kSearchTable;
  const std::string insertNew = "INSERT INTO \"" + table + "\"(rowid, " + kColumns + ") VALUES (new.rowid, " +
                                prefixed("new") + ");";
  const std::string deleteOld = "INSERT INTO \"" + table + "\"(\"" + table + "\", rowid, " + kColumns +
                                ") VALUES ('delete', old.rowid, " + prefixed("old") + ");";
  std::string changed;
  for (const char* column : {"producto", "descripcion", "marca", "codbarra", "codfabrica", "conteo"}) {
    if (!changed.empty()) changed += " OR ";
    changed += std::string("old.") + column + " IS NOT new." + column;
  }
  return {
      "CREATE TRIGGER IF NOT EXISTS \"" + table + "_insert\" AFTER INSERT ON \"productos\" BEGIN " + insertNew + " END",
      "CREATE TRIGGER IF NOT EXISTS \"" + table + "_delete\" AFTER DELETE ON \"productos\" BEGIN " + deleteOld + " END",
      // A download that sends a product again unchanged costs the index nothing.
      "CREATE TRIGGER IF NOT EXISTS \"" + table + "_update\" AFTER UPDATE OF " + kColumns +
          " ON \"productos\" WHEN " + changed + " BEGIN " + deleteOld + " " + insertNew + " END",
  };
}

// How the index merges its pieces. Each statement that writes products
// (a step of a download's chunk) adds a small piece to the index, and the
// index merges pieces as it goes, a few dozen pages of work at a time after
// every few dozen pages written; with its own defaults (pages of 1000 bytes,
// a merge once 4 pieces of a level wait, all of a level at once past 16)
// that work came in lumps of 10 to 50 ms inside one step, which a sale's
// write waited for. Pages of 500 bytes keep each lump a few milliseconds,
// and merging once 16 pieces wait (all of them only past 64) does less of it
// in all; the download takes as long and searches read as fast. Kept in the
// table, for every connection.
const std::pair<const char*, int> kMergeSettings[] = {{"pgsz", 500}, {"automerge", 16}, {"crisismerge", 64}};

void keepMergeSettings(Database& database) {
  const std::string table = SearchSchema::kSearchTable;
  std::map<std::string, qint64> stored;
  for (const auto& row : database.query("SELECT k, v FROM \"" + table + "_config\"", {})) {
    const auto& values = row.values();
    if (values[0].isText() && values[1].isInteger()) stored[values[0].text().toStdString()] = values[1].integer();
  }
  for (const auto& [key, value] : kMergeSettings) {
    if (const auto it = stored.find(key); it != stored.end() && it->second == value) continue;
    database.execute("INSERT INTO \"" + table + "\"(\"" + table + "\", rank) VALUES (?, ?)",
                     {SqlValue(key), SqlValue(qint64(value))});
  }
}

bool exists(Database& database, const char* name) {
  return !database.query("SELECT 1 FROM sqlite_master WHERE name = ?", {SqlValue(name)}).empty();
}

}  // namespace

void SearchSchema::ensure(Database& database) {
  // One transaction, and when it fails (a full disk while a large catalogue
  // is indexed) it is rolled back and logged: the searches work without it,
  // and the next opening tries again.
  try {
    database.transaction([&] {
      if (!exists(database, kSearchTable)) {
        database.execute(searchTableStatement(), {});
        // Products stored before the table existed (a file of an earlier version).
        database.execute(std::string("INSERT INTO \"") + kSearchTable + "\"(\"" + kSearchTable + "\") VALUES ('rebuild')",
                         {});
      }
      for (const std::string& statement : triggerStatements()) database.execute(statement, {});
      keepMergeSettings(database);
    });
  } catch (const DbError& e) {
    // Also where SQLite has no full-text module.
    platform::logLine(QStringLiteral("Product search table not available: ") + e.message());
  }
}

}  // namespace db
