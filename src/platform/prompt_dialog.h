#pragma once

#include "prompter.h"

#include <QDialog>
#include <QPointer>

namespace platform {

class InertWindow;

// The modal dialog that DialogPrompter shows. Its result is the index of the
// button pressed (unless the dialog's `onPress` keeps it open), or -1. One
// that cannot be dismissed still lets the program quit: its window's close
// goes through, and the quit's start ends it with -1.
class PromptDialog : public QDialog {
  Q_OBJECT
 public:
  PromptDialog(const Dialog& dialog, QWidget* parent);

  // Shows it over its window, which takes no input while it is up.
  void present();

  void reject() override;  // ignored when the dialog is not dismissible

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  bool _dismissible;
  QPointer<InertWindow> _inert;
};

}  // namespace platform
