#pragma once

#include <QString>

#include <chrono>

namespace db {

// Where a database object's SQLite connection goes: a file (created when
// missing) or a private in-memory database. Making one touches nothing; the
// database object opens it at its first statement.
class Connection {
 public:
  static Connection file(const QString& path) { return Connection(path, false); }
  static Connection memory() { return Connection(QStringLiteral(":memory:"), true); }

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

 private:
  Connection(QString path, bool inMemory) : _path(std::move(path)), _inMemory(inMemory) {}
  QString _path;
  bool _inMemory;
  std::chrono::milliseconds _busyTimeout = kDefaultBusyTimeout;
};

}  // namespace db
