#pragma once

#include <QString>

#include <chrono>

namespace db {

// Where a database object's SQLite connection goes: a file (created when
// missing) or an in-memory database of this process. Making one touches
// nothing; the database object opens it at its first statement.
//
// A worker reaches the same database through `secondary()`: a further
// connection that runs no schema step (the first connection keeps the
// schema) and writes in the background (see WriteGate); it flushes its
// commits to disk after its turn to write, not inside it. An in-memory database is named, so that a second
// connection of the same process finds it; it lives while one of its
// connections is open.
class Connection {
 public:
  static Connection file(const QString& path) { return Connection(path, false, false); }
  // A new, empty in-memory database.
  static Connection memory();

  // How long a statement waits for another connection's lock before it
  // fails with "database is locked".
  static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};
  Connection withBusyTimeout(std::chrono::milliseconds timeout) const {
    Connection copy = *this;
    copy._busyTimeout = timeout;
    return copy;
  }

  const QString& path() const { return _path; }
  bool inMemory() const { return _inMemory; }
  std::chrono::milliseconds busyTimeout() const { return _busyTimeout; }
  bool isSecondary() const { return _secondary; }
  Connection secondary() const {
    Connection copy = *this;
    copy._secondary = true;
    return copy;
  }

 private:
  Connection(QString path, bool inMemory, bool secondary)
      : _path(std::move(path)), _inMemory(inMemory), _secondary(secondary) {}
  QString _path;
  bool _inMemory;
  std::chrono::milliseconds _busyTimeout = kDefaultBusyTimeout;
  bool _secondary;
};

}  // namespace db
