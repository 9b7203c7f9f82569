#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace db {

// Every failure of the database layer derives from DbError; what() is UTF-8.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message) : std::runtime_error(message) {}
  explicit DbError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromUtf8(what()); }
};

// A failure reported by SQLite (constraint, missing table or column, syntax,
// locked or corrupt file); the message is SQLite's own.
class SqliteError : public DbError {
 public:
  SqliteError(const std::string& message, int code) : DbError(message), _code(code) {}
  int code() const { return _code; }

 private:
  int _code;
};

// A write refused by the table's integrity check before any SQL ran.
class InvalidDataError : public DbError {
 public:
  using DbError::DbError;
};

// A stored or JSON value that cannot be read as its column's type.
class ReadError : public DbError {
 public:
  using DbError::DbError;
};

// A statement whose row count does not fit the form asked for (two rows for
// a single row, none for exactly one), or a joined row read for a table it lacks.
class StateError : public DbError {
 public:
  using DbError::DbError;
};

}  // namespace db
