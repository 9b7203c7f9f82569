#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>

namespace testsupport {

// Calls `atHide` when the watched window is hidden: the moment the program
// would end when it is the program's window.
class HideWatch : public QObject {
 public:
  HideWatch(QWidget& window, std::function<void()> atHide) : QObject(&window), _atHide(std::move(atHide)) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide && _atHide) _atHide();
    return false;
  }

 private:
  std::function<void()> _atHide;
};

}  // namespace testsupport
