#pragma once

#include <QString>

#include <string>
#include <vector>

namespace db {

class Database;

// The indexes the table declarations name (VX_INDEXES). A new file gets them
// with its tables, in the schema steps. A file made before an index was
// declared gets it after its opening, on a worker's connection, since on a
// year of sales one takes a second or more: `build` makes each missing index
// in a transaction of its own (CREATE INDEX is atomic there: a program
// killed, or a disk full, half way leaves no part of it), and gives way to
// the UI thread's writes. Until an index is there, the statements that want
// it read as they did before it existed: slower, never otherwise.
class DeclaredIndexes {
 public:
  struct Missing {
    std::string name;
    std::string statement;
  };
  // The declared indexes that the file lacks (none in a file made by this version).
  static std::vector<Missing> missing(Database& database);

  // Makes `indexes` on `database` (a worker's connection) one after the
  // other. When the UI thread waits to write, the index being made is given
  // up (rolled back at once) and made again once the write is done; it gives
  // up for good only when `database` is interrupted (the worker ends: the
  // next opening goes on) or fails otherwise (a full disk: logged, and the
  // next opening tries again). Yields how many it made.
  static int build(Database& database, const std::vector<Missing>& indexes);

  // The builds on the file at `place` end (a database object closing: its
  // worker is interrupted too); `false` lets the next opening build again.
  static void setStopping(const QString& place, bool stopping);
};

}  // namespace db
