#pragma once

#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <functional>

class QWidget;

namespace platform {

// A modal dialog with a title, a message (or a custom body) and buttons.
struct Dialog {
  QString title;
  QString message;
  QStringList buttons;              // left to right
  bool dismissible = true;          // a click outside or Escape closes it with -1
  std::function<QWidget*()> body;   // optional custom content, shown under the message
  // Called with the index of a pressed button before the dialog closes; when
  // it returns true the button has done its work and the dialog stays open.
  std::function<bool(int)> onPress;
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Completes with the index of the chosen button, or -1 when dismissed.
  virtual QCoro::Task<int> ask(Dialog dialog) = 0;
};

}  // namespace platform
