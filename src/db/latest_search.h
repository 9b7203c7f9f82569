#pragma once

#include "db/database_worker.h"

#include <QObject>
#include <QPointer>

#include <qcorofuture.h>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace db {

// The reads of a screen whose search is typed further while it runs, on a
// DatabaseWorker of their own (started at the first read). Each search is
// numbered; a newer one supersedes the older ones: the worker drops those not
// started and interrupts the running one (runLatest), and an older one's
// answer that comes back anyway is dropped, so only the newest is shown.
class LatestSearch {
 public:
  explicit LatestSearch(Database& database) : _database(database) {}
  // Interrupts the running read and waits for the worker; answers on their
  // way are dropped.
  ~LatestSearch() { ++*_newest; }
  LatestSearch(const LatestSearch&) = delete;
  LatestSearch& operator=(const LatestSearch&) = delete;

  // Runs `job(AppDatabase&)` on the worker as the newest search. Completes
  // with its answer; with none when a newer search, `supersede` or the end of
  // this object came first, or `owner` is gone (nothing of the owner may be
  // touched then). The newest search's failure is rethrown.
  template <class F>
  auto newest(const QObject* owner, F job) -> QCoro::Task<std::optional<std::invoke_result_t<F&, AppDatabase&>>> {
    const quint64 number = ++*_newest;
    auto pending = worker().runLatest(std::move(job));
    return answerOf(QPointer<const QObject>(owner), _newest, number, std::move(pending));
  }
  // Any other read, after the reads given before it (never superseded).
  template <class F>
  auto run(F job) {
    return worker().run(std::move(job));
  }
  // The searches on their way are no longer the newest: their answers are dropped.
  void supersede() { ++*_newest; }

 private:
  DatabaseWorker& worker() {
    if (!_worker) _worker = std::make_unique<DatabaseWorker>(_database);
    return *_worker;
  }
  // The numbering outlives this object: an answer that comes back after it
  // went compares with the number its end left.
  template <class R>
  static QCoro::Task<std::optional<R>> answerOf(QPointer<const QObject> owner, std::shared_ptr<quint64> newest,
                                                quint64 number, QFuture<std::optional<R>> pending) {
    std::optional<R> answer;
    std::exception_ptr failure;
    try {
      auto read = co_await pending;
      answer = std::move(read);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!owner || *newest != number) co_return std::nullopt;
    if (failure) std::rethrow_exception(failure);
    co_return answer;
  }

  Database& _database;
  std::shared_ptr<quint64> _newest = std::make_shared<quint64>(0);
  std::unique_ptr<DatabaseWorker> _worker;  // declared last: goes first, while the numbering is still here
};

}  // namespace db
