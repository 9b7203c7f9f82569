#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace backend {

// The pieces of a streamed answer handed to a worker and not yet taken up
// there. The reader asks `full()` before it hands on a piece and, when it is,
// reads no more until the function given to `whenReady` is called: the rest
// of the answer waits on the line, not in the worker's queue, however far
// the worker lags behind the network.
class WorkerBacklog {
 public:
  // Sixteen pieces of 64 KiB, a megabyte: enough to keep the worker busy
  // across a few turns of the UI thread. With the reply's own half megabyte,
  // that is all a lagging worker keeps waiting of an answer of any size.
  static constexpr int kMaxWaiting = 16;

  // A piece's place in the backlog. The job that carries the piece holds it;
  // the place is freed when the job goes, whether it ran or was dropped.
  using Place = std::shared_ptr<const void>;

  WorkerBacklog();

  bool full() const { return pending() >= kMaxWaiting; }
  int pending() const;
  // A place for the next piece (the UI thread's).
  Place take();
  // `resume` is called on the UI thread each time a full backlog has room
  // again; an empty function is never called. The UI thread's.
  void whenReady(std::function<void()> resume);

 private:
  struct Shared;
  std::shared_ptr<Shared> _shared;
};

}  // namespace backend
