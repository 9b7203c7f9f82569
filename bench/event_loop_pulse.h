#pragma once

// The UI thread's pulse: the longest wait between two ticks of a precise
// timer, from `start` to `stop` (the wait up to the stop included). What the
// UI thread did in one go shows as a wait that long.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace bench {

class UiPulse {
 public:
  // `onLonger` runs at each tick that ends a new longest wait.
  explicit UiPulse(int intervalMs, std::function<void()> onLonger = {}) : _onLonger(std::move(onLonger)) {
    _tick.setTimerType(Qt::PreciseTimer);
    _tick.setInterval(intervalMs);
    QObject::connect(&_tick, &QTimer::timeout, [this] {
      const qint64 now = _clock.nsecsElapsed();
      if (now - _last > _longest) {
        _longest = now - _last;
        if (_onLonger) _onLonger();
      }
      _last = now;
    });
  }
  void start() {
    _longest = _last = 0;
    _clock.start();
    _tick.start();
  }
  // Stops; the longest wait in milliseconds.
  double stop() {
    _tick.stop();
    _longest = std::max(_longest, _clock.nsecsElapsed() - _last);
    return _longest / 1e6;
  }

 private:
  std::function<void()> _onLonger;
  QElapsedTimer _clock;
  QTimer _tick;
  qint64 _last = 0;
  qint64 _longest = 0;
};

}  // namespace bench
