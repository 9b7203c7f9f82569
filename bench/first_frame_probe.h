#pragma once

// Prints "first-frame" on the standard output once the first window of the
// program has been exposed (its widgets are painted and flushed while the
// exposure is handled), then ends the event loop.
#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdio>

class FirstFrameProbe : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!_seen && event->type() == QEvent::Expose) {
      if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed()) {
        _seen = true;
        // Queued: it runs after the exposure, and so after the paint.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
              std::printf("first-frame\n");
              std::fflush(stdout);
              QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
      }
    }
    return false;
  }

 private:
  bool _seen = false;
};
