#pragma once

#include "db/app_database.h"

#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace db {

// A thread of its own with its own connection to a database, for work that
// can block the window for more than a frame (a search over a large
// catalogue, the storing of a large download). The connection is a secondary
// one: the database object of the UI thread keeps the schema. Jobs run one
// after the other in the order given; each one's result, or its failure,
// comes back through a future that a coroutine of the UI thread awaits (it
// resumes on that thread). A job gets values only, never an object of the UI
// thread.
class DatabaseWorker {
 public:
  // Opens `database` (its schema steps included) on the calling thread, then
  // starts the thread.
  explicit DatabaseWorker(Database& database);
  // Interrupts the running job and waits for the thread, which drops the
  // waiting jobs itself, before its connection closes.
  ~DatabaseWorker();
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;

  // Runs `job(AppDatabase&)` on the worker after the jobs given before it.
  // The future gives its result, none when the job was dropped before it
  // started, or rethrows its failure.
  template <class F>
  auto run(F job) -> QFuture<std::optional<std::invoke_result_t<F&, AppDatabase&>>> {
    return post(std::move(job), false);
  }
  // As run, and it replaces the earlier jobs given through runLatest: those
  // not started are dropped, the running one's statement is interrupted (it
  // fails with SQLITE_INTERRUPT). A search typed further goes this way.
  template <class F>
  auto runLatest(F job) -> QFuture<std::optional<std::invoke_result_t<F&, AppDatabase&>>> {
    return post(std::move(job), true);
  }

 private:
  struct Job {
    std::function<void(AppDatabase*)> work;  // given nullptr: dropped
    bool latest = false;
  };
  template <class F>
  auto post(F job, bool latest) -> QFuture<std::optional<std::invoke_result_t<F&, AppDatabase&>>>;
  void enqueue(Job job);
  void loop(Connection connection);

  std::mutex _lock;
  std::condition_variable _wake;
  std::deque<Job> _jobs;
  bool _stopping = false;
  AppDatabase* _running = nullptr;  // the worker's database while a job runs (under _lock)
  bool _runningLatest = false;
  std::thread _thread;
};

template <class F>
auto DatabaseWorker::post(F job, bool latest) -> QFuture<std::optional<std::invoke_result_t<F&, AppDatabase&>>> {
  using R = std::invoke_result_t<F&, AppDatabase&>;
  static_assert(!std::is_void_v<R>, "a worker job yields a value");
  auto promise = std::make_shared<QPromise<std::optional<R>>>();
  promise->start();
  QFuture<std::optional<R>> future = promise->future();
  enqueue({[promise, job = std::move(job)](AppDatabase* database) mutable {
    if (!database) {
      promise->addResult(std::optional<R>());
    } else {
      try {
        promise->addResult(std::optional<R>(job(*database)));
      } catch (...) {
        promise->setException(std::current_exception());
      }
    }
    promise->finish();
  }, latest});
  return future;
}

}  // namespace db
