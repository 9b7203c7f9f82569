// The turn to write among the connections of this process: the UI thread's
// writer goes before the background writer's next turn, a thread that holds
// the turn passes again, and a wait for the turn can be interrupted or end in
// the busy time-out; a database's writes pass it once each.
#include "db/app_database.h"
#include "db/errors.h"
#include "db/write_gate.h"

#include <sqlite3.h>

#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using db::WriteGate;
using Priority = WriteGate::Priority;

constexpr std::chrono::milliseconds kNoLimit = std::chrono::hours(1);

// What happened on the threads of a test, in order.
class Log {
 public:
  void add(const char* event) {
    std::lock_guard lock(_mutex);
    _events << QString::fromLatin1(event);
  }
  QStringList all() {
    std::lock_guard lock(_mutex);
    return _events;
  }

 private:
  std::mutex _mutex;
  QStringList _events;
};

void waitUntil(const std::function<bool()>& done) {
  while (!done()) std::this_thread::yield();
}

TEST(WriteGate, AWaitingForegroundWriterGoesBeforeTheBackgroundWritersNextTurn) {
  const auto gate = WriteGate::of(QStringLiteral("gate-order"), true);
  WriteGate::Ticket worker;
  WriteGate::Ticket ui;
  Log log;
  gate->enter(Priority::Background, worker, kNoLimit);
  log.add("worker writes");
  std::thread uiThread([&] {
    gate->enter(Priority::Foreground, ui, kNoLimit);
    log.add("ui writes");
    gate->leave();
  });
  // The worker sees the UI thread wait at its next step, gives its turn up
  // and asks for the next one at once.
  waitUntil([&] { return gate->foregroundWaiting(); });
  log.add("worker gives way");
  gate->leave();
  gate->enter(Priority::Background, worker, kNoLimit);
  log.add("worker writes again");
  gate->leave();
  uiThread.join();
  EXPECT_EQ(log.all(), (QStringList{"worker writes", "worker gives way", "ui writes", "worker writes again"}));
  EXPECT_FALSE(gate->foregroundWaiting());
}

TEST(WriteGate, AThreadHoldingTheTurnPassesAgainAndAWaitCanBeInterrupted) {
  const auto gate = WriteGate::of(QStringLiteral("gate-again"), true);
  EXPECT_EQ(WriteGate::of(QStringLiteral("gate-again"), true), gate);  // one gate a database
  WriteGate::Ticket first;
  WriteGate::Ticket second;
  WriteGate::Ticket other;
  gate->enter(Priority::Foreground, first, kNoLimit);
  gate->enter(Priority::Background, second, kNoLimit);  // another connection of the same thread
  gate->leave();
  // Still held once: another thread waits, until its wait is interrupted.
  std::atomic<int> failure{SQLITE_OK};
  std::atomic<bool> ended{false};
  std::thread otherThread([&] {
    try {
      gate->enter(Priority::Background, other, kNoLimit);
      gate->leave();
    } catch (const db::SqliteError& e) {
      failure = e.code();
    }
    ended = true;
  });
  waitUntil([&] {
    gate->interrupt(other);  // nothing while it does not wait yet
    return ended.load();
  });
  otherThread.join();
  EXPECT_EQ(failure, SQLITE_INTERRUPT);
  gate->leave();
  // Free again.
  gate->enter(Priority::Background, other, kNoLimit);
  gate->leave();
}

// A connection that keeps the turn (a stuck worker) holds a writer only for
// its busy time-out, which then fails as SQLite's own lock does; the writers
// behind it are not held up by the one that gave up.
TEST(WriteGate, AWaitEndsInDatabaseIsLockedWhenTheBusyTimeOutPasses) {
  const auto gate = WriteGate::of(QStringLiteral("gate-timeout"), true);
  WriteGate::Ticket worker;
  gate->enter(Priority::Background, worker, kNoLimit);
  for (const Priority priority : {Priority::Foreground, Priority::Background}) {
    int failure = SQLITE_OK;
    std::string message;
    std::thread waiter([&] {
      WriteGate::Ticket ticket;
      try {
        gate->enter(priority, ticket, std::chrono::milliseconds(20));
        gate->leave();
      } catch (const db::SqliteError& e) {
        failure = e.code();
        message = e.what();
      }
    });
    waiter.join();
    EXPECT_EQ(failure, SQLITE_BUSY);
    EXPECT_NE(message.find("database is locked"), std::string::npos) << message;
    EXPECT_FALSE(gate->foregroundWaiting());
  }
  gate->leave();
  // The turn is free for the next writer.
  std::thread next([&] {
    WriteGate::Ticket ticket;
    gate->enter(Priority::Background, ticket, std::chrono::milliseconds(20));
    gate->leave();
  });
  next.join();
}

// A transaction passes the gate once, at its BEGIN IMMEDIATE (whose own
// statement, a write, must not pass again and run what follows a turn inside
// the transaction just opened); a write outside a transaction once; a read
// never.
TEST(WriteGate, EachWriteOfADatabasePassesOnce) {
  db::AppDatabase database(db::Connection::memory());
  database.ensureOpen();
  const auto gate = WriteGate::of(database.connection().path(), true);
  const auto passesOf = [&](const std::function<void()>& work) {
    const quint64 before = gate->passes();
    work();
    return gate->passes() - before;
  };
  const auto write = [&] {
    database.rawExecute(QStringLiteral("UPDATE ventasp SET estado = 'E' WHERE empresa_id = ?"), {QStringLiteral("001")});
  };
  EXPECT_EQ(passesOf([&] { database.transaction([&] { write(); write(); }); }), 1u);
  EXPECT_EQ(passesOf([&] {
              database.transaction([&] {
                write();
                database.transaction(write);  // a savepoint
              });
            }),
            1u);
  EXPECT_EQ(passesOf(write), 1u);
  EXPECT_EQ(passesOf([&] { database.rawSelect(QStringLiteral("SELECT COUNT(*) FROM ventasp")); }), 0u);
  EXPECT_FALSE(database.inTransaction());
}

}  // namespace
