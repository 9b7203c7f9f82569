#pragma once

#include "prompter.h"

#include <QDialog>

namespace platform {

// The modal dialog that DialogPrompter shows. Its result is the index of the
// button pressed (unless the dialog's `onPress` keeps it open), or -1.
class PromptDialog : public QDialog {
  Q_OBJECT
 public:
  PromptDialog(const Dialog& dialog, QWidget* parent);

  void reject() override;  // ignored when the dialog is not dismissible

 private:
  bool _dismissible;
};

}  // namespace platform
