#pragma once

#include "db/column_schema.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace db {

class Database;

// One value as it is written: NULL, an integer, a real, a UTF-8 text or bytes
// (both viewed, not owned: they must stay valid until `add` returns).
struct StageValue {
  enum class Kind { Null, Integer, Real, Text, Bytes };
  Kind kind = Kind::Null;
  qint64 integer = 0;
  double real = 0.0;
  std::string_view bytes;

  static StageValue null() { return {}; }
  static StageValue of(qint64 v) { return {Kind::Integer, v, 0.0, {}}; }
  static StageValue of(double v) { return {Kind::Real, 0, v, {}}; }
  static StageValue text(std::string_view utf8) { return {Kind::Text, 0, 0.0, utf8}; }
  static StageValue blob(std::string_view data) { return {Kind::Bytes, 0, 0.0, data}; }
};

// The upsert of many rows of one table in two steps: the rows are gathered
// first in a temporary table of this connection, in transactions that write
// only that table and take no lock on the database file, then written into
// the table in chunks, each chunk one transaction that passes the write gate
// (WriteGate). A chunk is written a few hundred rows at a time and ends early,
// at the next of those steps, when the UI thread's connection waits for its
// turn: a sale never waits for more than one step. Nothing reaches the table
// until `apply`: a download that stops while its rows are gathered leaves
// the table as it was.
//
// Every gathered row carries every column; a NULL of a nullable column is an
// absent value: a new row gets NULL there, a stored row keeps its own (the
// upsert of a companion with that column absent). Rows with the same key
// apply in the order gathered. A nullable column must have no DEFAULT.
class StagedUpsert {
 public:
  // Prepares (and empties) the temporary table of `table`.
  StagedUpsert(Database& database, const TableSpec& table);
  ~StagedUpsert();
  StagedUpsert(const StagedUpsert&) = delete;
  StagedUpsert& operator=(const StagedUpsert&) = delete;

  const TableSpec& table() const { return _table; }
  qint64 size() const { return _count; }

  // Gathers one row: one value per column, in column order. Call it inside
  // `gather` for speed.
  void add(const StageValue* values);
  // Runs `block`, which adds rows and writes nothing else, in one transaction
  // of this connection that writes only the temporary table.
  void gather(const std::function<void()>& block);
  // Writes the gathered rows, at most `chunkRows` per transaction, and then
  // forgets them; `afterChunk(stored so far)` runs after each commit. A
  // failure leaves the chunks committed before it and reaches the caller.
  void apply(int chunkRows, const std::function<void(qint64)>& afterChunk = {});

  // How long one statement of a chunk should take: the longest a waiting
  // writer of the UI thread waits for the chunk to end, but its commit.
  static constexpr std::chrono::microseconds kStepTime{2000};
  // Forgets the gathered rows.
  void discard();

 private:
  Database& _database;
  const TableSpec& _table;
  std::string _stage;  // "temp"."vx_stage_<table>"
  sqlite3_stmt* _insert = nullptr;
  qint64 _count = 0;
};

}  // namespace db
