/*
 * Hands out the turn to write to a database file among the threads of this process. Connections to
 * the same file share one gate through `of`; each `enter` that returns needs one `leave`, while
 * one that throws needs none. The holder, the depth and the tickets change under `_lock`, and
 * whatever may free a waiter notifies `_changed`.
 */
#include "db/write_gate.h"

#include "db/errors.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <map>
#include <utility>

namespace db {

std::shared_ptr<WriteGate> WriteGate::of(const QString& path, bool inMemory) {
  // Kept for the whole process (never destroyed): connections may outlive
  // the static objects at exit.
  static auto* lock = new std::mutex;
  static auto* gates = new std::map<QString, std::weak_ptr<WriteGate>>;
  const QString key = inMemory ? path : QFileInfo(path).absoluteFilePath();
  std::lock_guard guard(*lock);
  // The map holds weak pointers, so a gate dies with its last user; its dead entry goes at the
  // next call.
  std::erase_if(*gates, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<WriteGate>& slot = (*gates)[key];
  std::shared_ptr<WriteGate> gate = slot.lock();
  if (!gate) {
    gate = std::make_shared<WriteGate>();
    slot = gate;
  }
  return gate;
}

namespace {
std::chrono::nanoseconds& waited() {
  thread_local std::chrono::nanoseconds total{};
  return total;
}
}  // namespace

std::chrono::nanoseconds WriteGate::waitedOnThisThread() { return waited(); }

void WriteGate::enter(Priority priority, Ticket& ticket, std::chrono::milliseconds timeout) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(_lock);
  // A thread that holds the turn passes at once, whatever its priority; waiting here would be
  // waiting for itself.
  if (_depth > 0 && _holder == self) {
    ++_depth;
    _passes.fetch_add(1, std::memory_order_acq_rel);
    return;
  }
  const bool foreground = priority == Priority::Foreground;
  if (foreground) _foregroundWaiting.fetch_add(1, std::memory_order_acq_rel);
  ticket.waiting = true;
  const auto free = [&] {
    // With a foreground and a background writer both waiting, a freed turn wakes both, but the
    // background one sees the count at 1 and sleeps on.
    return ticket.interrupted || (_depth == 0 && (foreground || _foregroundWaiting.load() == 0));
  };
  bool turn = free();
  if (!turn) {
    const auto started = std::chrono::steady_clock::now();
    turn = _changed.wait_for(lock, timeout, free);
    waited() += std::chrono::steady_clock::now() - started;
  }
  ticket.waiting = false;
  if (foreground) _foregroundWaiting.fetch_sub(1, std::memory_order_acq_rel);
  // Cleared here so that an old interrupt cannot fail the ticket's next wait.
  const bool interrupted = std::exchange(ticket.interrupted, false);
  if (interrupted || !turn) {
    lock.unlock();
    // A foreground writer that gave up lets the background ones go on.
    if (foreground) _changed.notify_all();
    if (interrupted) throw SqliteError("interrupted while waiting for the turn to write", SQLITE_INTERRUPT);
    throw SqliteError("database is locked", SQLITE_BUSY);
  }
  _holder = self;
  _depth = 1;
  _passes.fetch_add(1, std::memory_order_acq_rel);
  if (!foreground) _backgroundTurns.fetch_add(1, std::memory_order_acq_rel);
}

void WriteGate::leave() {
  {
    std::lock_guard lock(_lock);
    if (--_depth > 0) return;
    _holder = {};
  }
  // Wakes all: a single wake could reach a background writer that must still give way, leaving the
  // foreground one asleep.
  _changed.notify_all();
}

void WriteGate::interrupt(Ticket& ticket) {
  {
    std::lock_guard lock(_lock);
    // A flag set without a wait would fail the ticket's next `enter`.
    if (!ticket.waiting) return;
    ticket.interrupted = true;
  }
  _changed.notify_all();
}

}  // namespace db
