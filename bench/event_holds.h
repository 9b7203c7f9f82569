#pragma once

// How long the UI thread is held: the application of a benchmark that times
// each event the event loop delivers (with all that its handler sends or runs
// in turn), and keeps the longest, in wall time and in the thread's own CPU
// time (on a busy machine the wall time also counts the time the thread
// waited for a core). Between two such deliveries the window answers input
// and paints.
#include <QApplication>
#include <QElapsedTimer>

#include <time.h>

#include <algorithm>
#include <string>

namespace bench {

class HoldTimingApplication : public QApplication {
 public:
  using QApplication::QApplication;

  // Forgets the longest hold so far and starts timing (`hold` adds what the
  // benchmark's own code holds outside an event).
  void startTiming() {
    _longestNs = 0;
    _longestCpuNs = 0;
    _longestWhat.clear();
    _timing = true;
  }
  void stopTiming() { _timing = false; }
  void hold(qint64 ns, const std::string& what, qint64 cpuNs = 0) {
    if (ns > _longestNs) {
      _longestNs = ns;
      _longestWhat = what;
    }
    _longestCpuNs = std::max(_longestCpuNs, cpuNs);
  }
  double longestMs() const { return double(_longestNs) / 1e6; }
  double longestCpuMs() const { return double(_longestCpuNs) / 1e6; }
  // The calling thread's CPU time, in ns.
  static qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
  // The event and its receiver's class that held it longest.
  const std::string& longestWhat() const { return _longestWhat; }

  bool notify(QObject* receiver, QEvent* event) override {
    if (!_timing || _depth > 0) return deliver(receiver, event);
    const int type = event->type();  // the event may be gone after its delivery
    const std::string receiverClass = receiver->metaObject()->className();
    const qint64 cpuStart = threadCpuNs();
    QElapsedTimer timer;
    timer.start();
    const bool done = deliver(receiver, event);
    const qint64 wall = timer.nsecsElapsed();
    hold(wall, "event " + std::to_string(type) + " to " + receiverClass, threadCpuNs() - cpuStart);
    return done;
  }

 private:
  bool deliver(QObject* receiver, QEvent* event) {
    ++_depth;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{_depth};
    return QApplication::notify(receiver, event);
  }

  bool _timing = false;
  int _depth = 0;
  qint64 _longestNs = 0;
  qint64 _longestCpuNs = 0;
  std::string _longestWhat;
};

}  // namespace bench
