#pragma once

#include <QString>

namespace db {

// Where a database object's SQLite connection goes: a file (created when
// missing) or a private in-memory database. Making one touches nothing; the
// database object opens it at its first statement.
class Connection {
 public:
  static Connection file(const QString& path) { return Connection(path, false); }
  static Connection memory() { return Connection(QStringLiteral(":memory:"), true); }

  const QString& path() const { return _path; }
  bool inMemory() const { return _inMemory; }

 private:
  Connection(QString path, bool inMemory) : _path(std::move(path)), _inMemory(inMemory) {}
  QString _path;
  bool _inMemory;
};

}  // namespace db
