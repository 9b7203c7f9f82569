#pragma once

// Keeps a worker busy with a job that waits until `release` (at the latest
// when the hold goes), so that what is given to the worker meanwhile is
// surely still on its way, however fast the worker would answer it. Works
// with any worker that takes jobs through `run(F)` with `F(db::AppDatabase&)`
// (db::DatabaseWorker, db::LatestSearch). Declare the hold after the worker,
// so that it is released before the worker waits for its jobs to end; the
// job still gives up after a minute, a net against a hang like runTask's.
#include <atomic>
#include <chrono>
#include <future>

namespace testsupport {

class WorkerHold {
 public:
  template <class Worker>
  explicit WorkerHold(Worker& worker) {
    worker.run([opened = _opened](auto&) {
      opened.wait_for(std::chrono::minutes(1));
      return true;
    });
  }
  ~WorkerHold() { release(); }
  WorkerHold(const WorkerHold&) = delete;
  WorkerHold& operator=(const WorkerHold&) = delete;

  void release() {
    if (!_released.exchange(true)) _gate.set_value();
  }

 private:
  std::promise<void> _gate;
  std::shared_future<void> _opened = _gate.get_future().share();
  std::atomic<bool> _released{false};
};

}  // namespace testsupport
