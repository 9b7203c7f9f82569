#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace db {

// The turn to write to one database file among the connections of this
// process. SQLite lets one connection write at a time and makes another one
// wait by polling, with sleeps that grow to 100 ms: a writer behind a run of
// short transactions sleeps through the gaps between them. Between the
// connections of this process the gate decides instead. A connection passes
// it before it takes SQLite's write lock (`BEGIN IMMEDIATE`, or a write
// outside a transaction) and leaves it once the lock is released (commit or
// rollback); a writer waiting for its turn wakes the moment the turn is free.
//
// The UI thread's connection goes first. A worker's connection
// (Connection::secondary()) writes in the background: it waits while a
// foreground writer waits, and it gives its turn up between two of its steps
// whenever one does (`foregroundWaiting`). Other processes on the same file
// still meet SQLite's own lock and the busy time-out.
//
// There is one gate per file in the process (an in-memory database by its
// name). A thread that holds the turn may pass again (a second connection of
// the same thread to the same file, which then meets SQLite's lock); the
// turn is free once it has left as often as it passed.
class WriteGate {
 public:
  enum class Priority { Foreground, Background };

  // A connection's place at the gate, so that its wait can be interrupted.
  // Read and written under the gate's lock only.
  struct Ticket {
    bool waiting = false;
    bool interrupted = false;
  };

  // The gate of the database at `path` (as a Connection names it).
  static std::shared_ptr<WriteGate> of(const QString& path, bool inMemory);

  // Waits for the turn, at most `timeout` (the connection's busy time-out):
  // throws SqliteError (SQLITE_BUSY, "database is locked") when it passes,
  // as SQLite does for another process's lock, so that a connection that
  // keeps the turn (a stuck worker) never holds the UI thread for good.
  // Throws SqliteError (SQLITE_INTERRUPT) when `interrupt(ticket)` comes
  // first.
  void enter(Priority priority, Ticket& ticket, std::chrono::milliseconds timeout);
  void leave();
  // Makes the wait of `ticket` fail at once; nothing when it does not wait.
  void interrupt(Ticket& ticket);

  // True while a foreground writer waits for the turn.
  bool foregroundWaiting() const { return _foregroundWaiting.load(std::memory_order_acquire) > 0; }
  // How many turns background writers have had so far.
  quint64 backgroundTurns() const { return _backgroundTurns.load(std::memory_order_acquire); }
  // How long the calling thread has waited for its turns so far, at every
  // gate (a measure for the benchmarks).
  static std::chrono::nanoseconds waitedOnThisThread();
  // How many times a writer has passed so far, a thread passing again included.
  quint64 passes() const { return _passes.load(std::memory_order_acquire); }

 private:
  std::mutex _lock;
  std::condition_variable _changed;
  std::thread::id _holder;
  int _depth = 0;
  std::atomic<int> _foregroundWaiting{0};  // changed under _lock
  std::atomic<quint64> _backgroundTurns{0};
  std::atomic<quint64> _passes{0};
};

}  // namespace db
