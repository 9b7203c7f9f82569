#include "db/database_worker.h"

namespace db {

DatabaseWorker::DatabaseWorker(Database& database) {
  database.ensureOpen();
  _thread = std::thread([this, connection = database.connection().secondary()] { loop(connection); });
}

DatabaseWorker::~DatabaseWorker() {
  {
    std::lock_guard lock(_lock);
    _stopping = true;
    if (_running) _running->interrupt();
  }
  _wake.notify_all();
  // The thread drops the waiting jobs itself: what they hold (a download's
  // store with its statements) belongs to its connection, which must outlive it.
  _thread.join();
}

void DatabaseWorker::enqueue(Job job) {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(_lock);
    if (job.latest) {
      for (auto it = _jobs.begin(); it != _jobs.end();) {
        if (it->latest) {
          dropped.push_back(std::move(*it));
          it = _jobs.erase(it);
        } else {
          ++it;
        }
      }
      if (_running && _runningLatest) _running->interrupt();
    }
    _jobs.push_back(std::move(job));
  }
  _wake.notify_one();
  for (Job& old : dropped) old.work(nullptr);
}

void DatabaseWorker::loop(Connection connection) {
  AppDatabase database(std::move(connection));
  for (;;) {
    Job job;
    {
      std::unique_lock lock(_lock);
      _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
      if (_stopping) {
        std::deque<Job> dropped;
        dropped.swap(_jobs);
        lock.unlock();
        for (Job& waiting : dropped) waiting.work(nullptr);
        return;  // the dropped jobs go here, before the connection
      }
      job = std::move(_jobs.front());
      _jobs.pop_front();
      _running = &database;
      _runningLatest = job.latest;
    }
    job.work(&database);
    std::lock_guard lock(_lock);
    _running = nullptr;
  }
}

}  // namespace db
