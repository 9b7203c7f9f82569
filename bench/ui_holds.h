#pragma once

// How long the UI thread is held: the application of a benchmark that times
// each event the event loop delivers (with all that its handler sends or runs
// in turn), and keeps the longest. Between two such deliveries the window
// answers input and paints.
#include <QApplication>
#include <QElapsedTimer>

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
    _longestWhat.clear();
    _timing = true;
  }
  void stopTiming() { _timing = false; }
  void hold(qint64 ns, const std::string& what) {
    if (ns > _longestNs) {
      _longestNs = ns;
      _longestWhat = what;
    }
  }
  double longestMs() const { return double(_longestNs) / 1e6; }
  // The event and its receiver's class that held it longest.
  const std::string& longestWhat() const { return _longestWhat; }

  bool notify(QObject* receiver, QEvent* event) override {
    if (!_timing || _depth > 0) return deliver(receiver, event);
    const int type = event->type();  // the event may be gone after its delivery
    const std::string receiverClass = receiver->metaObject()->className();
    QElapsedTimer timer;
    timer.start();
    const bool done = deliver(receiver, event);
    hold(timer.nsecsElapsed(), "event " + std::to_string(type) + " to " + receiverClass);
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
  std::string _longestWhat;
};

}  // namespace bench
