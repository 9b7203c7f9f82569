#pragma once

#include "prompter.h"

#include <QPointer>
#include <QWidget>

namespace platform {

// Dialogs as modal QDialogs over the parent window: the title, the message, an
// optional body and one button per entry (objectName "dialogButton<index>").
// Completes with the index of the button pressed, or -1 when a dismissible
// dialog is closed (Escape, the window's close box) or the window goes away.
class DialogPrompter : public Prompter {
 public:
  explicit DialogPrompter(QWidget* parent);
  QCoro::Task<int> ask(Dialog dialog) override;

 private:
  QPointer<QWidget> _parent;
};

}  // namespace platform
